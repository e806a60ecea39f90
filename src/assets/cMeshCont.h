// cMeshCont.h -- every mesh of the game: body parts in four levels of detail, the flame, the trees
#pragma once

#include <string>

#include "assets/cMesh.h"

class cMeshCont {
public:
    static constexpr int kLodCount = 4;
    static constexpr int kTreeKinds = 3;

    struct cTreeModel {
        cMesh m_stem;
        cMesh m_top;
    };

    cMeshCont();
    ~cMeshCont();
    cMeshCont(const cMeshCont&) = delete;
    cMeshCont& operator=(const cMeshCont&) = delete;

    // Reads each model file's meshes from its ".m" cache when that is whole and was made from
    // this very ASE file, else imports them from the ASE file and writes the cache anew. Always
    // true: what fails is logged and stays empty.
    bool load();
    // The folder the ".m" caches are read from and written to: "models", beside the ASE files,
    // unless an installed game sets its own. Empty: no caches are read or written.
    void setCacheFolder(const std::string& folder) { m_cacheFolder = folder; }

    cMesh m_head[kLodCount];
    cMesh m_leftHand[kLodCount];
    cMesh m_rightHand[kLodCount];
    cMesh m_pistol[kLodCount];
    cMesh m_leftFoot[kLodCount];
    cMesh m_rightFoot[kLodCount];
    cMesh m_bazookaOn[kLodCount];
    cMesh m_bazookaOff[kLodCount];
    cMesh m_flame;
    cTreeModel m_tree[kTreeKinds];
    const char* m_aseFile[kLodCount] = {};

private:
    // The path of a cache file from its name ("kobb.m"); the one place cache paths are made.
    std::string cachePath(const char* cacheName) const;
    // Every mesh into its display list, so drawing sends no vertex arrays.
    void compileAll();
    // The eight body parts of one level of detail, in record order.
    void bodyParts(int lod, cMesh* parts[8]);
    // Tree1Stem, Tree1Top, Tree2Stem, … in record order.
    void treeMeshes(cMesh* meshes[6]);

    std::string m_cacheFolder = "models";
};
