#pragma once

// The two places of the chat screens that show a long task (a long mission of a code
// conversation): the goal chip above a chat, with the mission's state and running time,
// which opens the tasks panel on its long-task tab; and the long-task card of that tab,
// with the goal, state, cycle and agents and the controls to pause or resume, edit the
// goal and discard. Both follow the mission and task registries while shown, and count
// the running time up once a second only while the mission is running.

#include "core/app_state/servicos.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
namespace relogio {
class Temporizador;
}

namespace objetivo_conversa {

// The mission shown for a conversation: none for a blank id, a conversation the current
// account does not see, no mission, or a finished or discarded one.
std::optional<MissaoLonga> tarefaLongaVisivel(const std::optional<QString>& conversaId,
                                              const Tarefas& tarefas = servicos::tarefas(),
                                              const MissoesLongas& missoes = servicos::missoesLongas());
// The state as the chip and the card read it (translated).
QString estadoDaTarefaLonga(const MissaoLonga& missao);
// Waiting for a continuation, paused or at its limit: drawn in amber with a pause mark.
bool pareceParada(EstadoMissaoLonga estado);
// Running or waiting for a task, the network or SSH: its running time counts up.
bool contaOTempo(EstadoMissaoLonga estado);
// The state's colour: amber when it looks paused, else the theme's primary colour.
QColor corDoEstado(EstadoMissaoLonga estado);
// A duration in whole units: "2h 5min", "42s", "7min 3s".
QString tempo(qint64 duracaoMs);

// The tasks-panel tab that should be shown next ("agora", "longa", "historico",
// "automacoes", "paralelas"), until the tasks panel takes it.
class PedidoDeAba : public QObject {
    Q_OBJECT
public:
    const std::optional<QString>& valor() const { return _valor; }
    void pedir(const QString& aba);
    // Answers the request and clears it.
    std::optional<QString> consumir();

Q_SIGNALS:
    void mudou();

private:
    std::optional<QString> _valor;
};
PedidoDeAba& pedidoDeAbaDasTarefas();

// The person's controls of a conversation's long task; they act on the conversation's
// mission in `missoesLongas` and its agent and command tasks in `tarefas`.
QCoro::Task<> pausar(QString conversaId, SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                     Tarefas& tarefas = servicos::tarefas(),
                     MissoesLongas& missoesLongas = servicos::missoesLongas());
// Resumes from the last safe point; answers whether it started. A mission without a last
// message has no safe point and the resume is refused.
QCoro::Task<bool> retomar(QString conversaId, MissoesDoTurno& missoes = servicos::missoes(),
                          Tarefas& tarefas = servicos::tarefas(),
                          MissoesLongas& missoesLongas = servicos::missoesLongas());
// The reason recorded when the conversation's last resume was refused, or none.
std::optional<QString> recusaDaRetomada(const QString& conversaId,
                                        const MissoesDoTurno& missoes = servicos::missoes());
QCoro::Task<> descartar(QString conversaId, SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                        Tarefas& tarefas = servicos::tarefas(),
                        MissoesLongas& missoesLongas = servicos::missoesLongas());
// Replaces the goal with the text the person saved; none or a blank text changes nothing.
QCoro::Task<> atualizarObjetivo(QString conversaId, std::optional<QString> texto,
                                MissoesLongas& missoesLongas = servicos::missoesLongas());

} // namespace objetivo_conversa

// The registries a long task's chip and card follow and read, the process's own unless the
// page that places them gives others.
struct RegistrosDaTarefaLonga {
    Tarefas& tarefas = servicos::tarefas();
    MissoesLongas& missoes = servicos::missoesLongas();
    tema::Avisos& avisos = servicos_ui::avisos();
};

// Follows the mission and task registries and ticks once a second while the shown
// mission runs; `reconstruir` is called for each change.
class OuveTarefaLonga : public QFrame {
    Q_OBJECT
public:
    explicit OuveTarefaLonga(QWidget* pai = nullptr, RegistrosDaTarefaLonga registros = {});
    ~OuveTarefaLonga() override;
    virtual void reconstruir() = 0;
    // Whether the tick is running (only while the shown mission counts its time).
    bool contando() const;

protected:
    void _acertarRelogio(const std::optional<MissaoLonga>& missao);

    RegistrosDaTarefaLonga _registros;

private:
    std::unique_ptr<relogio::Temporizador> _relogio;
};

// The goal chip above a chat; takes no room without a visible mission.
class ObjetivoDaConversa : public OuveTarefaLonga {
    Q_OBJECT
public:
    ObjetivoDaConversa(std::optional<QString> conversaId, std::function<void()> abrirTarefas,
                       QWidget* pai = nullptr);
    void definirConversa(std::optional<QString> conversaId);
    void reconstruir() override;
    void tocar();
    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    std::optional<QString> _conversaId;
    std::function<void()> _abrirTarefas;
    QWidget* _pilula = nullptr;
};

// The long-task card of a conversation, on the tasks panel's long-task tab.
class CartaoDaTarefaLonga : public OuveTarefaLonga {
    Q_OBJECT
public:
    // `provedores` names the mission's model.
    CartaoDaTarefaLonga(QString conversaId, const Provedores& provedores, QWidget* pai = nullptr,
                        RegistrosDaTarefaLonga registros = {});
    void reconstruir() override;

private:
    QCoro::Task<> _retomar();
    QCoro::Task<> _editar();
    QCoro::Task<> _descartar();

    QString _conversaId;
    const Provedores& _provedores;
    QWidget* _corpo = nullptr;
};
