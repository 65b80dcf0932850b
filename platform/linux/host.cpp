// The Linux host layer: what stands in for the Windows services the engine calls. Each service
// lives in a file of its own beside this one.
