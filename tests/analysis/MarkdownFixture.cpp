#include "MarkdownFixture.h"

// Kept out of the test sources: the fixture's "#" lines would otherwise be read by moc's preprocessor.
QString markdownFixture() {
    static const char* const text = R"(# Memory safety in Rust
Rust checks **ownership** and *borrowing* at compile time, with `unsafe` as the ~~escape~~ opt-out.
See [the book](https://doc.rust-lang.org/book/) or [this](javascript:alert(1)).

## Rules
- Each value has one *owner*
- A long bullet line that wraps onto a second line to show that the text keeps its own column next to the marker
2) Numbered items keep their number as written
10. Even when it is wider

### Example
```rust
fn main() {
    let s = String::from("hi");
    println!("{}", s);
}
```
---
| Feature | Rust | C++ |
|---|---|---|
| Ownership | **compiler** | convention |
| GC | none |
| Raw pointers | `unsafe` | everywhere |

<img src="http://tracker.example/pixel.gif"> stays text, as does <b>this</b>.
#### Level four
##### Level five
###### Level six
Last line of the answer.)";
    return QString::fromUtf8(text);
}
