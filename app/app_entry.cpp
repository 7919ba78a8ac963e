// The exported entry the engine calls; filled in with the engine layer.
