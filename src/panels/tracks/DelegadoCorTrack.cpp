#include "panels/tracks/DelegadoCorTrack.h"

DelegadoCorTrack::DelegadoCorTrack(QObject* parent)
    : QStyledItemDelegate(parent)
{
}
