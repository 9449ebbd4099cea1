/*
 * Every box is built on the stack and answered in a nested event loop, so a call returns only once
 * the user has chosen, while other events, such as a page completing, are still handled.
 */
#include "platform/widgets/WidgetMessageDialog.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

QMessageBox::StandardButton exec(QWidget* parent, const QString& title, const QString& prompt,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, title, prompt, buttons, parent);
    // Some desktop styles put pictures on the buttons too; these boxes show none.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    box.setDefaultButton(defaultButton);
    // Set before exec, which would otherwise make the box modal to the whole application.
    box.setWindowModality(Qt::WindowModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void WidgetMessageDialog::inform(const QString& title, const QString& prompt)
{
    exec(m_parent, title, prompt, QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetMessageDialog::ask(const QString& title, const QString& prompt)
{
    // Enter answers Yes; Escape or closing the box counts as No and gives false.
    return exec(m_parent, title, prompt, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}
