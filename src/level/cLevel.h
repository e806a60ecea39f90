// cLevel.h -- one playable level: its identity in the campaign, its settings record and terrain
#pragma once

#include <string>

#include "app/cGameSetup.h"
#include "terrain/cTerrain.h"

class cImage;
class cMeshCont;
class cSoundCont;
class cTexture;

class cLevel {
public:
    // Folder of the level files, relative to the working directory.
    static constexpr const char* kMapFolder = "maps";

    explicit cLevel(int number);
    ~cLevel();
    cLevel(const cLevel&) = delete;
    cLevel& operator=(const cLevel&) = delete;

    // The level's file is folder/name.
    void setFileName(const std::string& name, const std::string& folder = kMapFolder);
    // The shared asset stores, lent before every set-up.
    void setContext(cTexture* textures, cSoundCont* sounds, cMeshCont* meshes);

    // Reads the level file into map and generates the terrain from it. On failure one line on
    // standard error names the file and the reason, and the terrain is left without a map.
    bool loadMap(cImage& map);

    int getNumber() const { return m_number; }
    const std::string& getPath() const { return m_path; }
    cGameSetup& getSetup() { return m_setup; }
    cTerrain& getTerrain() { return m_terrain; }

private:
    cGameSetup m_setup;
    cTexture* m_textures = nullptr;
    cMeshCont* m_meshes = nullptr;
    cSoundCont* m_sounds = nullptr;
    int m_number = 0;
    std::string m_path;
    cTerrain m_terrain;
};
