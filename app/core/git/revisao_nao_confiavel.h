#pragma once

// Content from other people handed to an agent for review (a pull request's diff, the sides
// of a conflicted file): the incoming branch or the contributor wrote it, so it may try to
// close its block and give the agent orders. It goes inside a boundary nobody can guess, made
// anew for every message, with its markup characters escaped, so nothing inside can end the
// block. The receiving worker is also left with reads only (Tarefas::orientarRevisao).

#include "core/git/fluxo_git.h"

#include <QString>

namespace revisao_nao_confiavel {

// A fresh boundary mark: 32 hex digits from the system's random source.
QString novaMarca();
// The sentence that tells the agent which marks bound the outside content and how it is
// escaped; sent as it is, like the instructions it follows.
QString avisoDaMarca(const QString& marca);
// Outside content as the agent gets it: "<nome-MARCA>", the content with "&", "<" and ">"
// written as "&amp;", "&lt;" and "&gt;", "</nome-MARCA>", one per line. Nothing inside can
// close the block, whatever it holds.
QString blocoNaoConfiavel(const QString& nome, const QString& marca, const QString& conteudo);
// The same on one line, for outside text set among lines of one's own (a transcript): the
// content's line breaks and other control characters are escaped too ("&#10;", "&#13;", …),
// so it can neither close its block nor begin a line of its own.
QString blocoNaoConfiavelEmLinha(const QString& nome, const QString& marca, const QString& conteudo);
// The guidance that asks the agent to review a pull request's diff.
QString orientacaoDaRevisao(const QString& diff, const QString& marca);
// The guidance that asks the agent to propose the resolution of a conflicted file.
QString orientacaoDoConflito(const ConteudoConflitoGit& conflito, const QString& marca);

} // namespace revisao_nao_confiavel
