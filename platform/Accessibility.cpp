#include "Accessibility.h"

#include "GraphicControls.h"

#include <QDBusConnection>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSizeGrip>
#include <QSplitter>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

bool modalWindowAbove(const QWidget *control)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && control && modal != control->window();
}

namespace {

// Whether a click can reach the control now: it is shown and at some point
// of its area it is what the mouse hits there, by the parent's own hit rule
// (childAt). The part left uncovered, if any, has a top-left corner whose x
// is the control's left edge or some sibling's right edge and whose y is the
// control's top edge or some sibling's bottom edge, so trying those points
// finds it.
bool clickReaches(const GraphicControl &control)
{
    const QWidget *parent = control.parentWidget();
    if (!control.isVisible() || !parent)
        return false;
    const QRect area = control.geometry();
    QList<int> xs{area.left()};
    QList<int> ys{area.top()};
    for (const QObject *child : parent->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(child);
        if (!sibling || sibling == &control || sibling->isHidden())
            continue;
        const QRect beside = sibling->geometry();
        if (const int x = beside.x() + beside.width(); x > area.left() && x <= area.right())
            xs << x;
        if (const int y = beside.y() + beside.height(); y > area.top() && y <= area.bottom())
            ys << y;
    }
    for (const int y : ys)
        for (const int x : xs)
            if (parent->childAt(x, y) == &control)
                return true;
    return false;
}

class AccessibleGraphicControl : public QAccessibleWidget {
public:
    explicit AccessibleGraphicControl(GraphicControl *control) : QAccessibleWidget(control) {}

    QAccessible::Role role() const override
    {
        if (control()->hasClickHandler())
            return QAccessible::Button;
        return label() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    // Wholly covered by another control (the Player page's background over
    // the Start page's pictures), it is not shown to assistive tools either.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (control()->isVisible() && !clickReaches(*control()))
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && label())
            return label()->caption();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        if (control()->hasClickHandler() && clickReaches(*control()))
            return {pressAction()};
        return {};
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction() || !actionNames().contains(action))
            return;
        // The page may have moved on before the press is carried out.
        const QPointer<GraphicControl> pressed = control();
        QMetaObject::invokeMethod(
            pressed,
            [pressed] {
                if (pressed && clickReaches(*pressed))
                    emit pressed->clicked();
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    GraphicControl *control() const { return static_cast<GraphicControl *>(widget()); }
    const LabelControl *label() const { return qobject_cast<const LabelControl *>(widget()); }
};

// Qt's own interface clicks a tool button inside the caller's request.
class AccessibleToolBarButton : public QAccessibleWidget {
public:
    explicit AccessibleToolBarButton(QToolButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QStringList actionNames() const override
    {
        if (widget()->isEnabled())
            return {pressAction()};
        return {};
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            QMetaObject::invokeMethod(static_cast<QToolButton *>(widget()), &QToolButton::click,
                                      Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// Qt's parts that show no words and carry no name: the grips that resize a
// window or its panes, and a message box's icon.
class NamedPart : public QAccessibleWidget {
public:
    NamedPart(QWidget *part, QAccessible::Role role, QString name)
        : QAccessibleWidget(part, role), name_(std::move(name))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return name_;
        return QAccessibleWidget::text(kind);
    }

private:
    QString name_;
};

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information: return QObject::tr("Information");
    case QMessageBox::Warning: return QObject::tr("Warning");
    case QMessageBox::Critical: return QObject::tr("Error");
    case QMessageBox::Question: return QObject::tr("Question");
    case QMessageBox::NoIcon: break;
    }
    return {};
}

QAccessibleInterface *interfaceFor(const QString &, QObject *object)
{
    if (auto *grip = qobject_cast<QSizeGrip *>(object))
        return new NamedPart(grip, QAccessible::Grip, QObject::tr("Resize window"));
    if (auto *handle = qobject_cast<QSplitterHandle *>(object))
        return new NamedPart(handle, QAccessible::Grip, QObject::tr("Resize panes"));
    if (auto *box = qobject_cast<QMessageBox *>(object->parent());
        box && object->objectName() == QLatin1String("qt_msgboxex_icon_label"))
        return new NamedPart(static_cast<QLabel *>(object), QAccessible::Graphic, iconName(box->icon()));
    if (auto *control = qobject_cast<GraphicControl *>(object))
        return new AccessibleGraphicControl(control);
    // The buttons of a tool bar's actions; its extension button stays Qt's.
    if (auto *button = qobject_cast<QToolButton *>(object);
        button && button->defaultAction() && qobject_cast<QToolBar *>(button->parent()))
        return new AccessibleToolBarButton(button);
    return nullptr;
}

} // namespace

std::jthread connectSessionBus()
{
    // Qt takes the first thread that reaches it for its main thread until
    // that thread ends: this one, not the bus's, which meets the application
    // object's making.
    QThread::currentThread();
    return std::jthread([] { QDBusConnection::sessionBus(); });
}

void installAccessibility()
{
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(interfaceFor), true);
}
