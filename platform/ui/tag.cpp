/*
 * Keeps an integer in an object's dynamic "Tag" property; null objects read 0.
 */
#include "tag.h"

#include <QVariant>

int Tag(const QObject *object) {
    return object ? object->property("Tag").toInt() : 0;
}

void SetTag(QObject *object, int tag) {
    if (object)
        object->setProperty("Tag", tag);
}
