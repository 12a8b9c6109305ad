#pragma once
#include <QObject>

// The integer Tag that actions, menu items, datasets, grids and columns carry.
int Tag(const QObject *object);
void SetTag(QObject *object, int tag);
