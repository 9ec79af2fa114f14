#pragma once

// What the signed-in person may do with one team room or shared AI chat, read from the flags
// the team server put into the room record (the inbox's room object). The server decides; this
// only hides what the flags forbid. A flag counts only when it is exactly true.

#include "core/base/json.h"

#include <QList>
#include <QString>

struct ResumoEquipe;

struct ConversaGerenciavel {
    Json sala = Json::object();

    QString id() const;
    // "canal", "grupo", "direta" or "ia".
    QString tipo() const;
    QString nome() const;
    bool pessoal() const;
    bool fixada() const;
    bool silenciada() const;
    // This person's own archive.
    bool arquivada() const;
    // The team-wide archive of a channel.
    bool canalArquivado() const;
    bool podeGerenciar() const;
    bool podeExcluir() const;
    bool souDonoDaConversa() const;
    QString meuPapelNaEquipe() const;
    bool souAdminDaEquipe() const;
    // Limited to chosen people; a group always is.
    bool restrita() const;
    bool temPessoas() const;
    bool podePararCompartilhar() const;
    bool podeTirarDaEquipe() const;
    // Also needs one of the person's teams to be active.
    bool podeLevarParaEquipe(const QList<ResumoEquipe>& equipes) const;
    bool podeSair() const;
    // The id is what the team server hands out (32 lower-case hex digits): anything else never
    // goes into a request path.
    bool idValido() const;
};
