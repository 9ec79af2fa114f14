#pragma once

// The unread counter of the icon badge: recomputed whenever a source of unread things
// notifies, and handed to the badge queue. No account signed in gives 0 (the account
// session is read and listened to through the account door the central state installs);
// signed in, the listed conversations whose finished work is still unseen count (the
// conversation list and its status marks, handed in by whoever switches the counter on, are
// listened to), and the counts of the sources added by the areas above the core (the
// messaging inbox's conversations that wait for a person, the teams' unread messages and
// invitations).

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QStringList>
#include <functional>

class ContadorIcone;

namespace contador_nao_lidas {

// The conversation list as the counter reads it.
struct ListaDoContador {
    // The ids of the conversations the list shows now.
    std::function<QStringList()> ids;
    // Calls `aoMudar` after every change of the list, until the connection it returns is cut.
    std::function<QMetaObject::Connection(std::function<void()> aoMudar)> aoMudar;
    // How many of these conversations finished work the person has not looked at yet (an id
    // given twice counts twice).
    std::function<int(const QStringList& ids)> concluidasNaoLidas;
    // Calls `aoMudar` after every change of the status marks, until the connection it returns is cut.
    std::function<QMetaObject::Connection(std::function<void()> aoMudar)> aoMudarMarcas;
};

// Another source of unread things: its count now, and how to hear its changes (a source may
// follow several objects: one connection for each).
struct FonteDoContador {
    std::function<int()> contagem;
    std::function<QList<QMetaObject::Connection>(std::function<void()> aoMudar)> aoMudar;
};

// Once per process; a second call does nothing. Every count goes to the badge `icone` answers
// at that moment (looked up at each count, as the root's may be made again).
void ligarContadorNaoLidas(std::function<ContadorIcone&()> icone, ListaDoContador lista);
// Adds a source; it is heard while the counter is on (an earlier source is kept).
void adicionarFonte(FonteDoContador fonte);
// Stops listening and clears `icone`'s badge.
QCoro::Task<> desligarContadorNaoLidas(ContadorIcone& icone);
// The count as the sources give it now (no listed conversation before the counter is on).
int contagemAtual();

bool ligadoParaTeste();
// Test-only: forgets the added sources.
void esquecerFontesParaTeste();

} // namespace contador_nao_lidas
