/*
 * Lets a window take drops of web links and local folders. The handler filters events on the
 * window and on every widget below it, including widgets added later, which it learns of from
 * ChildAdded events. A drag is accepted as a copy only when Read finds an item in its data, and a
 * drop emits LinkDropped or FolderDropped with that item. Read prefers, in order: the first http
 * or https URL, then the first local directory, then the first web address in plain text.
 */
#include "drop_handler.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

namespace zamuro::ui {

namespace {

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) &&
           !url.host().isEmpty();
}

}  // namespace

// The window owns the handler, so both go away together.
DropHandler::DropHandler(QWidget* window) : QObject(window), window_(window) {
    window->setAcceptDrops(true);
    Watch(window);
}

// Recurses through widget descendants that exist now; later ones arrive through ChildAdded.
void DropHandler::Watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) {
            Watch(child);
        }
    }
}

std::optional<DroppedItem> DropHandler::Read(const QMimeData* data) {
    if (!data) {
        return std::nullopt;
    }
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Every URL is checked for a link before any for a folder, so a link wins even when it is
        // listed after a folder.
        for (const QUrl& url : urls) {
            if (IsWebAddress(url)) {
                return DroppedItem{DroppedItem::Kind::Link, url.toString()};
            }
        }
        for (const QUrl& url : urls) {
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
                return DroppedItem{DroppedItem::Kind::Folder, url.toLocalFile()};
            }
        }
    }
    if (data->hasText()) {
        // The first address in the text, up to a blank, a quote or an angle
        // bracket, as it is written in mail and in pages.
        static const QRegularExpression address(QStringLiteral("https?://[^\\s\"'<>]+"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = address.match(data->text());
        if (match.hasMatch() && IsWebAddress(QUrl(match.captured(0)))) {
            return DroppedItem{DroppedItem::Kind::Link, match.captured(0)};
        }
    }
    return std::nullopt;
}

bool DropHandler::eventFilter(QObject* watched, QEvent* event) {
    // Dialogs are children of the window too; what is dropped on them is theirs.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // A dialog is its own top-level window, so widget->window() differs from window_ there.
    const bool onWindow = widget && widget->window() == window_;
    switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                Watch(child);
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (onWindow && Read(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::optional<DroppedItem> item =
                onWindow ? Read(drop->mimeData()) : std::nullopt;
            if (item) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                if (item->kind == DroppedItem::Kind::Link) {
                    emit LinkDropped(item->value);
                } else {
                    emit FolderDropped(item->value);
                }
                return true;
            }
            break;
        }
        default:
            break;
    }
    // Events not taken above reach the watched widget as usual.
    return QObject::eventFilter(watched, event);
}

}  // namespace zamuro::ui
