{
 "ver": "default",
 "data": [
  {
   "datapro": "yaw",
   "dataval": [
    {
     "user": "male",
     "voicedata": [
      {
       "property": "male",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      },
      {
       "property": "female",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      },
      {
       "property": "star",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      },
      {
       "property": "child",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      }
     ]
    },
    {
     "user": "female",
     "voicedata": [
      {
       "property": "male",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      },
      {
       "property": "female",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      },
      {
       "property": "star",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      },
      {
       "property": "child",
       "value": [
        {
         "voice": "You have left the route, recalculating"
        },
        {
         "voice": "Off the route again, finding a new route"
        },
        {
         "voice": "Still off the route, recalculating"
        }
       ]
      }
     ]
    }
   ]
  },
  {
   "datapro": "speeding",
   "dataval": [
    {
     "user": "male",
     "voicedata": [
      {
       "property": "male",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      },
      {
       "property": "female",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      },
      {
       "property": "star",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      },
      {
       "property": "child",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      }
     ]
    },
    {
     "user": "female",
     "voicedata": [
      {
       "property": "male",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      },
      {
       "property": "female",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      },
      {
       "property": "star",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      },
      {
       "property": "child",
       "value": [
        {
         "voice": "You are driving too fast"
        },
        {
         "voice": "Mind the speed limit"
        }
       ]
      }
     ]
    }
   ]
  }
 ]
}
