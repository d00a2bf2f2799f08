-- Start of the scripts: runs after every completed start-up and restart.
require'lua/moduledata'
dofile('lua/config.lua')
orvax.config.ProfileStart('framework', 'frameworkcfg')
require'lua/login'
dofile('lua/location.lua')
orvax.location.lkstart()
orvax.startcount = (orvax.startcount or 0) + 1
orvax.config.setValue('frameworkcfg', 'startcount', tostring(orvax.startcount))
print("scripts started", orvax.startcount)
-- The app's configuration: fetched, saved and reported while the app runs on.
dofile('lua/appconfig.lua')
orvax.appconfig.start()
