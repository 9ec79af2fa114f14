#pragma once

// The one set of actions on a team room or shared AI chat that every screen offers: see its
// data or people, rename, pin, mute, archive, archive a channel for the team, stop sharing,
// take a team AI chat back to its owner, move one into a team, leave, delete for oneself and
// for everybody. Each action asks what it must, sends one request to the team server and
// restarts the team inbox so every list reloads; the server's answer decides, and an account
// switch or a closed screen ends it silently.

#include "core/base/json.h"
#include "equipe/conversa_gerenciavel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class CaixaDaEquipe;
class ChatCompartilhado;
class EquipeEstado;
class QWidget;
struct ItemDoMenu;
struct ResumoEquipe;
struct SecaoDoMenu;

namespace acoes_da_conversa {

// Where the chosen team and people of a move into a team go.
struct EquipeEPessoas {
    QString equipeId;
    QString equipeNome;
    QStringList membros; // empty: the whole team
};

// What the actions stand on. The account context is the team client's (the signed-in
// account with its generation): an action ends silently once it changed.
struct ServicosDasAcoes {
    CaixaDaEquipe& caixa;
    ChatCompartilhado& compartilhado;
    // The person's teams (whether one is active decides "levar").
    std::function<QList<ResumoEquipe>()> equipes;
    // The people screen of a room; completes when it closes. Without it "pessoas" is not
    // offered.
    std::function<QCoro::Task<>(QWidget*, Json)> abrirPessoas;
    // The team and people of a move into a team; none when the person gave up. Without it
    // "levar" is not offered.
    std::function<QCoro::Task<std::optional<EquipeEPessoas>>(QWidget*)> escolherEquipeEPessoas;
};

// The conversation menu's sections for one room, with the caller's `extras` as a third
// section whose values carry the prefix "extra:".
QList<SecaoDoMenu> secoesDoMenu(const ConversaGerenciavel& c, const ServicosDasAcoes& servicos,
                                const QList<ItemDoMenu>& extras = {});

// A question with "Cancelar" and a filled confirm button (key "equipe-confirmar"), in the
// error colours with `perigo`; true only when confirmed.
QCoro::Task<bool> confirmarNaEquipe(QWidget* contexto, QString confirmar, QString mensagem, QString titulo,
                                    bool perigo = false);
// One line of text (field "equipe-campo-texto", "Salvar" "equipe-salvar-texto"), as typed;
// none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> pedirTexto(QWidget* contexto, QString titulo, QString rotulo,
                                               QString inicial);
// 8, 168 or -1 hours; none when dismissed.
QCoro::Task<std::optional<int>> escolherTempoDeSilencio(QWidget* contexto);

// The team and people a room moves into, from the with-whom dialog in its team-only form;
// none when the person gave up or chose no team.
QCoro::Task<std::optional<EquipeEPessoas>> escolherEquipeEPessoas(QWidget* contexto, EquipeEstado& estado);

// Runs one action by name ("dados", "pessoas", "renomear", "fixar", "silenciar", "arquivar",
// "arquivar-canal", "parar", "tirar", "levar", "sair", "limpar", "excluir"); any other does
// nothing. `aoMudar` after a change, `aoSair` once the person no longer sees the room.
QCoro::Task<> executarAcaoDaConversa(QWidget* contexto, QString acao, Json sala, ServicosDasAcoes servicos,
                                     std::function<void()> aoAbrirDados = {},
                                     std::function<void()> aoMudar = {}, std::function<void()> aoSair = {});

// Stops sharing a personal AI chat after a confirmation: true when sharing ended and the
// local history is final.
QCoro::Task<bool> pararCompartilhamento(QWidget* contexto, Json sala, ServicosDasAcoes servicos);

// The conversation menu at `global`; runs the chosen entry, hands an extra's own value to
// `aoExtra`.
QCoro::Task<> mostrarMenuDaConversa(QWidget* contexto, QPoint global, Json sala, ServicosDasAcoes servicos,
                                    std::function<void()> aoAbrirDados = {},
                                    std::function<void()> aoMudar = {}, std::function<void()> aoSair = {},
                                    QList<ItemDoMenu> extras = {}, std::function<void(QString)> aoExtra = {});

} // namespace acoes_da_conversa
