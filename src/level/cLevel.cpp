// cLevel.cpp -- level identity and the loading of its map into the terrain
#include "level/cLevel.h"

#include <cstdio>

#include "assets/cImage.h"

cLevel::cLevel(int number) : m_number(number) {}

cLevel::~cLevel() = default;

void cLevel::setFileName(const std::string& name, const std::string& folder)
{
    m_path = folder + "/" + name;
}

void cLevel::setContext(cTexture* textures, cSoundCont* sounds, cMeshCont* meshes)
{
    m_textures = textures;
    m_sounds = sounds;
    m_meshes = meshes;
}

bool cLevel::loadMap(cImage& map)
{
    if (!map.loadBmp(m_path.c_str())) {
        std::fprintf(stderr, "cLevel: cannot read map \"%s\": %s\n", m_path.c_str(),
                     map.getError().c_str());
        map.clear();
        return false;
    }
    m_terrain.setSetup(&m_setup);
    m_terrain.setMeshes(m_meshes);
    if (!m_terrain.generate(map)) {
        std::fprintf(stderr, "cLevel: cannot build the terrain of map \"%s\": %s\n",
                     m_path.c_str(), m_terrain.getError().c_str());
        map.clear();
        return false;
    }
    return true;
}
