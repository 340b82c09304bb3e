#pragma once

#include "MarkdownBlocks.h"
#include "MarkdownStyle.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Fills the document of a read-only text view with the rendering of an answer, so the whole answer is
// one selectable text. Links open only on a click, and only http, https and mailto ones.
class MarkdownRenderer : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int blockCount READ blockCount NOTIFY rendered)

public:
    explicit MarkdownRenderer(QObject* parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString& source);
    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    int blockCount() const { return static_cast<int>(m_blocks.size()); }
    const QList<Block>& blocks() const { return m_blocks; }

    // Documents built by all renderers so far; lets a screen check that an unchanged answer is not redone.
    static int buildCount();

    static bool isOpenableLink(const QUrl& url);
    // Opens the link in the browser when its scheme allows it; returns whether it was handed over.
    Q_INVOKABLE bool openLink(const QString& link);

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void sourceChanged();
    void documentChanged();
    void rendered();
    // Emitted instead of opening a link whose scheme is not allowed.
    void linkRefused(const QString& link);

private:
    void render();

    QString m_source;
    QPointer<QQuickTextDocument> m_document;
    QList<Block> m_blocks;
    bool m_complete = true;
};
