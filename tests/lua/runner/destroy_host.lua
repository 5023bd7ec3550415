-- A script that destroys the start-up object, and so its own environment, at once: the runner
-- must neither crash nor touch the closed environment, and the app goes on without scripts.
print("destroying the host")
SceneObject.DestroyImmediate(AppLaunch.Instance.sceneObject)
print("still running after the host went")
