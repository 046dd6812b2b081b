// The engine's components and assets by name only: enough for a header that holds pointers
// to them (a scene reference, a template), so that it need not include their definitions.
#pragma once

namespace platform {

// animation, effects, navigation, sound
class Animator;
class ParticleSystem;
class NavMeshAgent;
struct AudioClip;
class AudioSource;

// the interface
class Canvas;
class CanvasScaler;
class RectTransform;
class Text;
class Image;
struct Sprite;
class Button;
class Toggle;
class Slider;
class Scrollbar;

}  // namespace platform
