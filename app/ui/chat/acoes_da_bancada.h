#pragma once

// The open conversation's side-panel buttons in the chat header: one per panel kind the
// conversation allows, each opening or closing its panel (the terminal's works the dock
// under the chat) and showing what is going on in its area. The row reads the central
// state, the tasks, the recent failures, the conversation's terminal and browser session
// itself, and never makes a terminal or a browser session by looking them up.

#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class BotaoDePainel;
class FalhasRecentes;
class MovimentoReduzido;
class Navegadores;
class QHBoxLayout;
class SessaoDeNavegador;
class Tarefas;
class Terminais;

namespace acoes_da_bancada {
// The line icon of a panel kind.
QString iconeDoPainel(Painel painel);
// A button's tooltip text: the kind's label (or the library's and the dock's own names)
// and its shortcut.
QString dicaDoPainel(Painel painel);
// The registries a conversation's buttons read: its tasks, recent failures, terminal and
// browser session; and the desktop's less-motion setting, which stills the buttons' rings.
struct Registros {
    Tarefas& tarefas = servicos::tarefas();
    FalhasRecentes& falhas = servicos_ui::falhasRecentes();
    Terminais& terminais = servicos::terminais();
    Navegadores& navegadores = servicos_ui::navegadores();
    MovimentoReduzido& movimento = servicos::movimentoReduzido();
};
// What a conversation's buttons read besides its running tools; all none for an empty id.
// `aberta` holds the messages read for a live turn's task.
area_trabalho::EntradasDaAtividade entradasDe(const QString& conversaId,
                                              const ConversaAberta& aberta = servicos::conversaAberta(),
                                              const SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                                              const Registros& registros = {});
} // namespace acoes_da_bancada

class AcoesDaBancadaNoCabecalho : public QWidget {
    Q_OBJECT
public:
    // It follows the open conversation, the turns (and the live answer's tools), the work area,
    // the tasks, the recent failures, the terminals and the browsers.
    explicit AcoesDaBancadaNoCabecalho(const ConversaAberta& aberta = servicos::conversaAberta(),
                                       const MotorDoTurno& motor = servicos::motor(),
                                       const SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                                       QWidget* pai = nullptr,
                                       AreaTrabalho& area = servicos_ui::areaTrabalho(),
                                       acoes_da_bancada::Registros registros = {});

    // Brings the buttons up to date with the state.
    void atualizar();
    // The buttons shown, in order.
    QList<BotaoDePainel*> botoes() const;

private:
    void _seguirSessao(SessaoDeNavegador* sessao);

    const ConversaAberta& _aberta;
    AreaTrabalho& _area;
    const SessoesDoTurno& _sessoes;
    acoes_da_bancada::Registros _registros;
    QHBoxLayout* _linha = nullptr;
    QList<Painel> _tipos;
    // The live answer's tools the buttons show now.
    QStringList _emCursoMostradas;
    QList<QPointer<BotaoDePainel>> _botoes;
    // Fires when an unseen failure leaves its window, so its mark goes by itself.
    relogio::Temporizador* _vencimento = nullptr;
    QPointer<SessaoDeNavegador> _sessao;
    QMetaObject::Connection _ligacaoDaSessao;
};
