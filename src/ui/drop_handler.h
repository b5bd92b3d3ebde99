#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QMimeData;
class QWidget;

namespace zamuro::ui {

// What a drop brings that the main window can use.
struct DroppedItem {
    enum class Kind { Link, Folder };
    Kind kind;
    QString value;  // the web address, or the folder's path
};

// Takes links and folders dropped anywhere on a window: watches the window
// and every widget in it, and hands the widgets every other drop (text into
// a text box, say) untouched.
class DropHandler : public QObject {
    Q_OBJECT
public:
    // Watches `window` and its widgets, those made later included.
    explicit DropHandler(QWidget* window);

    // The first http or https address (from a URI list, else from the text),
    // or else the first local folder; nothing for anything else.
    static std::optional<DroppedItem> Read(const QMimeData* data);

signals:
    void LinkDropped(const QString& address);
    void FolderDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* object);

    QWidget* window_;
};

}  // namespace zamuro::ui
