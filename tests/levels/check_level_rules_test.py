# The level rules catch what they are for: a sound level passes, and each damaged copy of it
# trips the rule it breaks (and says which figure) while the others stay quiet.
import copy, os, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_level_rules as rules


def sound_level(n=2, seconds=60.0, health=90, enemies=8, hp=40):
    return {"scene": "Test", "level": n,
            "layout": {"route_length": 700, "turning_degrees": 300, "max_grade": 0.06, "checkpoint_climb": 6,
                       "corners": [{"degrees": 90, "radius": 40}] * 3, "checkpoints": 8, "enemies": enemies,
                       "enemy_hit_points": hp, "kill_target": enemies - 2, "countdown_seconds": int(seconds * 1.8),
                       "off_centreline": 0.1, "ramps": 1, "jumps": 1, "failure_gates": 1,
                       "goal": f"Reach the finish, not the red gate, or destroy {enemies - 2} enemies"},
            "autopilot": {"outcome": "won", "seconds": seconds, "health_percent": health},
            "idle": {"outcome": "lost by time", "seconds": 120, "health_percent": 100}}


def damaged(change):
    row = sound_level()
    change(row)
    return row


LEVEL_CASES = [
    ("autopilot loses", lambda r: r["autopilot"].update(outcome="destroyed"), "did not win"),
    ("too quick", lambda r: r["autopilot"].update(seconds=30) or r["layout"].update(countdown_seconds=54), "30.0 s"),
    ("too slow", lambda r: r["autopilot"].update(seconds=200) or r["layout"].update(countdown_seconds=360), "200.0 s"),
    ("clock never matters", lambda r: r["layout"].update(countdown_seconds=600), "countdown of 600 s"),
    ("clock too tight", lambda r: r["layout"].update(countdown_seconds=66), "countdown of 66 s"),
    ("short route", lambda r: r["layout"].update(route_length=450), "450 m"),
    ("checkpoint off the road", lambda r: r["layout"].update(off_centreline=4.5), "4.5 m off"),
    ("no road", lambda r: r["layout"].update(off_centreline=None), "has no road"),
    ("too few corners", lambda r: r["layout"].update(corners=[{"degrees": 90, "radius": 40}] * 2), "2 corners"),
    ("corners too wide", lambda r: r["layout"].update(corners=[{"degrees": 90, "radius": 120}] * 3), "0 corners"),
    ("corners too gentle", lambda r: r["layout"].update(corners=[{"degrees": 20, "radius": 40}] * 3), "0 corners"),
    ("little turning", lambda r: r["layout"].update(turning_degrees=150), "turns 150"),
    ("won idle", lambda r: r["idle"].update(outcome="won"), "no input"),
    ("no threat", lambda r: r["autopilot"].update(health_percent=97), "97% health"),
    ("kill target without spares", lambda r: r["layout"].update(kill_target=7, goal="Reach the finish, not the red gate, or destroy 7 enemies"),
     "fewer than 2"),
    ("goal asks other kills", lambda r: r["layout"].update(goal="Reach the finish, not the red gate, or destroy 5 enemies"), "asks for 5"),
    ("goal names a missing gate", lambda r: r["layout"].update(failure_gates=0), "red gate"),
    ("no goal", lambda r: r["layout"].update(goal=""), "no goal line"),
]


class LevelRules(unittest.TestCase):
    def test_a_sound_level_passes(self):
        self.assertEqual(rules.level_problems(sound_level()), [])

    def test_each_fault_trips_its_rule(self):
        for name, change, expected in LEVEL_CASES:
            with self.subTest(name):
                problems = rules.level_problems(damaged(change))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])
                self.assertIn("Test level 2", problems[0])

    def test_level_one_needs_no_corners_or_threat(self):
        row = sound_level(n=1, health=100)
        row["layout"]["corners"] = []
        row["layout"]["turning_degrees"] = 0
        self.assertEqual(rules.level_problems(row), [])


def scene(times=(50, 55, 60, 70, 80), health=(100, 90, 85, 78, 75), enemies=(5, 6, 7, 8, 9), hp=(20, 30, 40, 50, 60)):
    return [sound_level(n + 1, times[n], health[n], enemies[n], hp[n]) for n in range(5)]


class SceneRules(unittest.TestCase):
    def test_a_rising_scene_passes(self):
        self.assertEqual(rules.scene_problems(scene()), [])

    def test_each_flat_curve_trips_its_rule(self):
        cases = [
            ("last level too short", dict(times=(50, 55, 60, 70, 74)), "under 1.5 times"),
            ("hard levels too easy", dict(health=(100, 90, 85, 82, 80)), "81.0% health"),
            ("fewer enemies later", dict(enemies=(5, 7, 6, 8, 9), hp=(20, 35, 30, 50, 60)), "level 3 has 6 enemies"),
            ("weaker enemies later", dict(hp=(20, 30, 20, 50, 60)), "level 3's placed enemies are weaker"),
        ]
        for name, figures, expected in cases:
            with self.subTest(name):
                problems = rules.scene_problems(scene(**figures))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])


class GameCounts(unittest.TestCase):
    def test_counts_over_every_level(self):
        game = scene() + scene() + scene()
        self.assertEqual(rules.every_level_problems(game), [])
        flat = copy.deepcopy(game)
        for row in flat[4:]:
            row["layout"]["max_grade"] = 0.01
        self.assertIn("4 levels climb", rules.every_level_problems(flat)[0])
        no_jumps = copy.deepcopy(game)
        for row in no_jumps[2:]:
            row["layout"]["ramps"] = 0
        self.assertIn("2 levels have a jump", rules.every_level_problems(no_jumps)[0])
        unhurt = copy.deepcopy(game)
        for row in unhurt[:6]:
            row["autopilot"]["health_percent"] = 100
        self.assertIn("levels end below full health", rules.every_level_problems(unhurt)[0])


if __name__ == "__main__":
    unittest.main()
