#include "MarkdownRenderer.h"

#include "MarkdownDocument.h"
#include <Theme.h>

#include <QDesktopServices>

namespace {
int builds = 0;
}

MarkdownRenderer::MarkdownRenderer(QObject* parent) : QObject(parent) {
    // Text colours are baked into the document, so a new palette needs a new document.
    connect(Theme::instance(), &Theme::paletteChanged, this, &MarkdownRenderer::render);
}

int MarkdownRenderer::buildCount() {
    return builds;
}

void MarkdownRenderer::setSource(const QString& source) {
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    render();
}

void MarkdownRenderer::setDocument(QQuickTextDocument* document) {
    if (document == m_document)
        return;
    m_document = document;
    emit documentChanged();
    render();
}

void MarkdownRenderer::componentComplete() {
    m_complete = true;
    render();
}

void MarkdownRenderer::render() {
    if (!m_complete || !m_document || !m_document->textDocument())
        return;
    m_blocks = Markdown::parseBlocks(m_source);
    MarkdownDocument::build(m_document->textDocument(), m_blocks,
                            MarkdownStyle::fromTheme(*Theme::instance()));
    ++builds;
    emit rendered();
}

bool MarkdownRenderer::isOpenableLink(const QUrl& url) {
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool MarkdownRenderer::openLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!isOpenableLink(url)) {
        emit linkRefused(link);
        return false;
    }
    return QDesktopServices::openUrl(url);
}
