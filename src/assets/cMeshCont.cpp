// cMeshCont.cpp -- the mesh container; loading comes with the asset code
#include "assets/cMeshCont.h"

cMeshCont::cMeshCont() = default;

cMeshCont::~cMeshCont() = default;

bool cMeshCont::load()
{
    return true;
}
