#include "MarkdownRenderer.h"

#include "MarkdownDocument.h"
#include "ThemeLookup.h"

#include <QDesktopServices>

namespace {
int builds = 0;
}

MarkdownRenderer::MarkdownRenderer(QObject* parent) : QObject(parent) {}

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

void MarkdownRenderer::setTheme(QObject* theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit themeChanged();
    render();
}

void MarkdownRenderer::componentComplete() {
    m_complete = true;
    render();
}

MarkdownStyle MarkdownRenderer::style() const {
    MarkdownStyle s;
    const QObject* t = m_theme;
    s.title = ThemeLookup::font(t, "title");
    s.title2 = ThemeLookup::font(t, "title2");
    s.title3 = ThemeLookup::font(t, "title3");
    s.headline = ThemeLookup::font(t, "headline");
    s.subheadline = ThemeLookup::font(t, "subheadline");
    s.body = ThemeLookup::font(t, "body");
    s.caption = ThemeLookup::font(t, "caption");
    s.caption2 = ThemeLookup::font(t, "caption2");
    s.monospacedFamily = ThemeLookup::string(t, "monospacedFamily", s.monospacedFamily);
    s.primary = ThemeLookup::color(t, "primary", s.primary);
    s.secondary = ThemeLookup::color(t, "secondary", s.secondary);
    s.accent = ThemeLookup::color(t, "accent", s.accent);
    s.textBackground = ThemeLookup::color(t, "textBackground", s.textBackground);
    s.controlBackground = ThemeLookup::color(t, "controlBackground", s.controlBackground);
    return s;
}

void MarkdownRenderer::render() {
    if (!m_complete || !m_document || !m_document->textDocument())
        return;
    m_blocks = Markdown::parseBlocks(m_source);
    MarkdownDocument::build(m_document->textDocument(), m_blocks, style());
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
