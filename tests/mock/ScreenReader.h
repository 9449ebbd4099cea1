/*
 * Turns accessibility events about one object into short lines of text that a test can compare.
 * The constructor switches accessibility on and installs a handler, which passes matching events
 * through the static current() to hear(), and that appends to heard. The destructor undoes this,
 * so one reader at a time can listen, and a QGuiApplication must exist for as long as it lives.
 */
#pragma once

#include <QAccessible>
#include <QStringList>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

// Where a screen reader would listen: switches Qt's accessibility on, as a reader's
// arrival does (Qt's own tests switch it the same way), and keeps what Qt tells about
// one object, an event a line ("inserted 0 text", "caret 5", ...). Needs Qt6::GuiPrivate.
class ScreenReader
{
public:
    explicit ScreenReader(const QObject& listenedTo) : m_listenedTo(&listenedTo)
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        current() = this;
        // Qt takes a plain function pointer here, so the lambda can capture nothing and finds its
        // reader through current().
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (current() && event->object() == current()->m_listenedTo)
                current()->hear(*event);
        });
    }
    ~ScreenReader()
    {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        current() = nullptr;
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    QStringList heard;

private:
    static ScreenReader*& current()
    {
        static ScreenReader* reader = nullptr;
        return reader;
    }

    void hear(QAccessibleEvent& event)
    {
        switch (event.type()) {
        case QAccessible::TextInserted: {
            const auto& inserted = static_cast<QAccessibleTextInsertEvent&>(event);
            // The position is filled in before the text, so a "%1" within the inserted text is not
            // taken for a placeholder.
            heard << QStringLiteral("inserted %1 %2").arg(inserted.changePosition()).arg(inserted.textInserted());
            break;
        }
        case QAccessible::TextRemoved: {
            const auto& removed = static_cast<QAccessibleTextRemoveEvent&>(event);
            // Tells the length, not the text: "abc" removed at 2 gives "removed 2 3".
            heard << QStringLiteral("removed %1 %2").arg(removed.changePosition()).arg(removed.textRemoved().size());
            break;
        }
        case QAccessible::TextSelectionChanged: {
            const auto& selected = static_cast<QAccessibleTextSelectionEvent&>(event);
            heard << QStringLiteral("selected %1-%2").arg(selected.selectionStart()).arg(selected.selectionEnd());
            break;
        }
        case QAccessible::TextCaretMoved:
            heard << QStringLiteral("caret %1").arg(static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition());
            break;
        default:
            break;
        }
    }

    const QObject* m_listenedTo;
};
