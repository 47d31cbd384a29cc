// ============================================================================
//  zModelVisuals.h - the world's hooks into the model visual
//
//  Installs what the world asks of models: the ".MDS" loaders, the per-frame
//  advance with its root motion, node searches and boxes, the drawn mark and
//  the mover's ani calls. The world's zCModelNodeInst handles are the model's
//  zCModelNodeState pointers.
// ============================================================================
#pragma once

void                zInstallModelVisuals();
void                zUninstallModelVisuals();                   // the hooks back to null
// For tools that pass worlds through: ".MDS" visuals are models that only
// carry their script's name (nothing is read, no cache written).
void                zInstallModelNamesOnly();
