#include "form3.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace zamuro::ui {

Form3::Form3(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QCoreApplication::translate("AboutWindow", "◆◆◆作品情報◆◆◆"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/zamuro.ico")));
    resize(605, 434);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(grey);
    setAutoFillBackground(true);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(8, 8, 585, 385);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the button, as in the other text boxes of the program.
    Text1->setTabChangesFocus(true);
    // The shipped text keeps its CR LF line ends; the editor wants plain newlines.
    Text1->setPlainText(AboutText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    Command1 = new QPushButton(QCoreApplication::translate("AboutWindow", "閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(488, 400, 105, 25);
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);

    setTabOrder(Text1, Command1);
    Text1->setFocus();
}

QString Form3::AboutText() {
    // The English window reads its own text: the translation names the file.
    QFile file(QCoreApplication::translate("AboutWindow", ":/text/about.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

void Form3::ShowModal() {
    // A top-level window, not a dialog: it is placed where the system puts new
    // windows instead of being centred over its owner.
    setWindowModality(Qt::ApplicationModal);
    QPointer<Form3> self(this);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    Text1->setFocus();
    if (self) {
        loop.exec();
    }
}

void Form3::Command1_Click() {
    close();
}

}  // namespace zamuro::ui
