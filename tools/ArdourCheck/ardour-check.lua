-- Drives the plug-in in Debian's Ardour, headless (ardour7-lua, Dummy backend), as a musician would in the GUI.
--   save <session folder>   two instances on two MIDI tracks; a preset saved from the first through the host's
--                           preset API and loaded on the second; choices and whole numbers in steps; the session saved
--   reopen <session folder> the saved session opened in a new process: both instances hold what they held
-- Each prints "ARDOUR CHECK <phase> PASSED" once everything held; the host's own teardown comes after it.
local phase, folder = arg[1], arg[2]
local name = "ostrel-check"

local function fail (message)
	print ("ARDOUR CHECK FAILED: " .. message)
	io.stdout:flush ()
	os.exit (1)
end

local function check (condition, message) if not condition then fail (message) end end

local function plugin_of (route) return route:nth_plugin (0):to_insert ():plugin (0) end

-- The host's index of the parameter with this name.
local function index_of (plug, label)
	for i = 0, plug:parameter_count () - 1 do
		local _, pd = plug:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		if pd[2].label == label then return i end
	end
	fail ("no parameter named " .. label)
end

local function value_of (route, label)
	local plug = plugin_of (route)
	return ARDOUR.LuaAPI.get_processor_param (route:nth_plugin (0), index_of (plug, label))
end

local function near (a, b) return math.abs (a - b) < 1e-4 end

-- Normalised values the preset and the session carry: a continuous one, a choice and a whole number at a step.
local changes = { { "Master Volume", 0.25 }, { "Filter Type", 3 / 7 }, { "Polyphony", 4 / 15 } }

local function unchanged (route)
	for _, change in ipairs (changes) do
		local value = value_of (route, change[1])
		if not near (value, change[2]) then return change[1] .. " is " .. value .. ", expected " .. change[2] end
	end
	return nil
end

-- The host learns of values the plug-in took from its message thread, just after the call that gave them: this waits
-- for them, up to a deadline.
local function check_changed (route, what)
	local problem = unchanged (route)
	local start = ARDOUR.LuaAPI.monotonic_time ()
	while problem ~= nil and ARDOUR.LuaAPI.monotonic_time () - start < 10000000 do
		ARDOUR.LuaAPI.usleep (10000)
		problem = unchanged (route)
	end
	print (what .. ": the values after " .. math.floor ((ARDOUR.LuaAPI.monotonic_time () - start) / 1000) .. " ms")
	check (problem == nil, what .. ": " .. tostring (problem))
end

-- A choice moves through its names in steps and a whole number through its numbers. (This host version builds no
-- menu for a plug-in's list; it shows each step's text as the plug-in gives it.)
local function check_steps (route)
	local plug = plugin_of (route)
	for _, expected in ipairs ({ { "Filter Type", 8 }, { "Polyphony", 16 }, { "OSC 1 Coarse", 49 } }) do
		local _, pd = plug:get_parameter_descriptor (index_of (plug, expected[1]), ARDOUR.ParameterDescriptor ())
		print (expected[1] .. ": " .. pd[2].rangesteps .. " steps")
		check (pd[2].rangesteps == expected[2], expected[1] .. " has " .. pd[2].rangesteps .. " steps, not " .. expected[2])
	end
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if phase == "save" then
	check (create_session (folder, name, 48000) ~= nil, "no session made")
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	                                       true, ARDOUR.PluginInfo (), nil, nil, 2, "Synth", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true)
	check (tracks:size () == 2, "no two tracks")
	local routes = {}
	for track in tracks:iter () do
		local proc = ARDOUR.LuaAPI.new_plugin (Session, "Ostrel Wave", ARDOUR.PluginType.VST3, "")
		check (not proc:isnil (), "the host does not find the plug-in")
		check (track:add_processor_by_index (proc, 0, nil, true) == 0, "the plug-in was not added")
		routes[#routes + 1] = track
	end

	for _, change in ipairs (changes) do
		ARDOUR.LuaAPI.set_processor_param (routes[1]:nth_plugin (0), index_of (plugin_of (routes[1]), change[1]), change[2])
	end
	check_changed (routes[1], "the first instance")

	check (plugin_of (routes[1]):save_preset ("Recall Check") ~= nil, "the preset was not saved")
	local preset = plugin_of (routes[2]):preset_by_label ("Recall Check")
	check (preset ~= nil and preset.valid, "the second instance does not see the preset")
	print ("loading the preset on the second instance")
	io.stdout:flush ()
	check (plugin_of (routes[2]):load_preset (preset), "the preset did not load")
	check_changed (routes[2], "the second instance after the preset")
	check_steps (routes[2])

	check (Session:save_state ("", false, false, false, false, false) == 0, "the session was not saved")
elseif phase == "reopen" then
	check (load_session (folder, name) ~= nil, "the saved session did not open")
	local count = 0
	for route in Session:get_routes ():iter () do
		if not route:nth_plugin (0):isnil () then
			check_changed (route, route:name () .. " after reopening")
			count = count + 1
		end
	end
	check (count == 2, "the reopened session holds " .. count .. " instances, not 2")
else
	fail ("usage: ardour-check.lua save|reopen <session folder>")
end

print ("ARDOUR CHECK " .. phase .. " PASSED")
io.stdout:flush ()
close_session ()
