// CCmdTarget: the base of objects that take part in a window's commands without being a window.
#pragma once

class CCmdTarget {
public:
    virtual ~CCmdTarget() {}
};
