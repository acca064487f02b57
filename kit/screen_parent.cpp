/*
 * Keeps the parent in one QPointer, null once the widget dies; nested scopes restore the previous
 * value in reverse order.
 */
#include "kit/screen_parent.h"

namespace kit {
namespace {

QPointer<QWidget> &current()
{
    static QPointer<QWidget> parent;
    return parent;
}

} // namespace

QWidget *screenParent()
{
    return current();
}

ScreenParentScope::ScreenParentScope(QWidget *parent) : m_previous(current())
{
    current() = parent;
}

ScreenParentScope::~ScreenParentScope()
{
    current() = m_previous;
}

} // namespace kit
