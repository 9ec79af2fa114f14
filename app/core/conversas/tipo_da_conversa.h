#pragma once

// The kinds of conversation, in this order: a plain chat, a code conversation, one of ZU
// mode, one with other people and one of a team.
enum class TipoDaConversa { chat, code, zu, grupo, equipe };
