// cLevelRoute.cpp -- move orders that walk around forest: the route of an order, handed on
// waypoint by waypoint
#include "level/cLevel.h"

void cLevel::dropRoute()
{
    m_route.clear();
    m_routeGiven = 0;
    m_routeLeader = 0;
}

void cLevel::sendLeader(float x, float y)
{
    dropRoute();
    if (!m_squad)
        return;
    if (!m_routeFinder.find(m_squad->getX(), m_squad->getY(), x, y, m_route)) {
        m_squad->moveTo(x, y);
        return;
    }
    m_routeLeader = m_squad->getId();
    m_routeGiven = 1;
    m_squad->moveTo(m_route[0].x, m_route[0].y);
}

void cLevel::followRoute()
{
    if (m_routeGiven == 0)
        return;
    cSoldier* leader = m_squad;
    if (!leader || leader->getId() != m_routeLeader) {
        dropRoute();
        return;
    }
    if (leader->isMoving())
        return;
    // A walk that arrives ends exactly on its destination; anywhere else he was stopped.
    const cWaypoint& reached = m_route[m_routeGiven - 1];
    if (m_routeGiven == m_route.size() || leader->getX() != reached.x ||
        leader->getY() != reached.y) {
        dropRoute();
        return;
    }
    const cWaypoint& next = m_route[m_routeGiven++];
    leader->moveTo(next.x, next.y);
}
