#pragma once

// The composer's rules and small parts that do not depend on who owns it: the footer's
// widths, the send button's tooltip, the vision notice, the marks of the "+" button, the
// controls menu and the reasoning chooser it leads to, the line of a send waiting for its
// attachments, and the plan-mode switch; `EnterEnvia` (ui/base) makes plain Enter send.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "ui/base/enter_envia.h"
#include "ui/chat/servicos_do_chat.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Interruptor;
class QToolButton;
namespace relogio {
class Temporizador;
}

namespace compositor_da_conversa {

// The footer is wide from 620 logical pixels.
inline constexpr int kRodapeLargo = 620;
bool rodapeLargo(int largura);
// What the footer keeps for the items right of the pills: 342 wide, 239 narrow from 400, 195 below.
int reservaDoRodape(int largura);
// The pills strip's widest: never below 34.
int larguraDasPastilhas(int largura);

// The send button's tooltip, first match: generating, an attachment still preparing, Enter sends.
QString dicaDoEnviar(bool gerando, bool preparando, bool enterEnvia);

// Whether the model of the conversation (the active provider's without one) sees images.
bool veImagens(const Provedores& provedores, const std::optional<Conversation>& conversa);
// The notice shows when the model does not see images and an image is attached.
bool mostraAvisoSemVisao(bool veImagens, const QList<ContentPart>& anexos);

// The icons of the "+" button's marks: "plano" when plan mode is on for the conversation, then
// "lampada" when its reasoning level differs from the model's default.
QStringList marcasLigadas(const PlanoDaConversa& plano, const AjustesDaConversa& ajustes,
                          const std::optional<Conversation>& conversa);

// What the controls menu acts on.
struct Controles {
    std::optional<Conversation> conversa;
    std::function<void()> anexar;
    // Images from the gallery, or with `true` a photo of the camera; none: no such rows.
    std::function<void(bool daCamera)> anexarImagens;
    std::function<void()> enfileirar;
    // Stores a reasoning level; absent: the conversation settings'.
    std::function<void(QString)> aoEscolherNivel;
};
// The controls menu as an anchored drop-down (`largura` clamped to 240..720, at most 440 high);
// after it closed, the reasoning or MCP chooser when one of their rows was chosen.
// The menu follows, and its switches drive, the conversation services of `servicos`.
QCoro::Task<> abrirControles(QWidget* ancora, int larguraDoRodape, Controles controles,
                             ServicosDoChat servicos);
// The reasoning chooser: the level chosen, or none when it was dismissed.
QCoro::Task<std::optional<QString>> escolherNivel(QWidget* ancora, std::optional<Conversation> conversa,
                                                  ServicosDoChat servicos);

} // namespace compositor_da_conversa

// The line above the composer while a send waits for its attachments.
class LinhaEnvioAguardando : public QWidget {
    Q_OBJECT
public:
    explicit LinhaEnvioAguardando(std::function<void()> aoCancelar, QWidget* pai = nullptr);
};

// The plan-mode switch of the controls menu. Absent (hidden) in a ZU-mode, team-shared or
// "Agentes encontrados" conversation.
class ControleDePlano : public QWidget {
    Q_OBJECT
public:
    // `conversa` absent: none is open (a flip creates one).
    ControleDePlano(std::optional<Conversation> conversa, std::function<void()> depois,
                    PlanoDaConversa& plano = servicos::plano(), ConversaAberta& aberta = servicos::conversaAberta(),
                    const FilaDeEnvio& envio = servicos::envio(), QWidget* pai = nullptr);
    static bool mostrado(const FilaDeEnvio& envio, const std::optional<Conversation>& conversa);
    Interruptor* interruptor() const { return _interruptor; }
    // What a flip does: create the conversation when none, set plan mode, run `depois`; a
    // refusal is shown and the switch follows the plan service.
    QCoro::Task<> mudar(bool ligado);

private:
    void _seguirEstado();

    PlanoDaConversa& _plano;
    ConversaAberta& _aberta;
    std::optional<Conversation> _conversa;
    std::function<void()> _depois;
    Interruptor* _interruptor = nullptr;
    class QLabel* _icone = nullptr;
};

// The dictation button: a microphone at rest; while recording for its owner a red stop with
// the elapsed time (unless large); a spinner while transcribing. Hidden when dictation is
// unavailable. An error the service left is shown as a top notice.
class BotaoDitado : public QWidget {
    Q_OBJECT
public:
    // `dono` owns the result target (the page or panel); `alvo` receives the final text, which
    // `ditado` records and transcribes.
    BotaoDitado(QObject* dono, std::function<void(const QString&)> alvo, bool grande = false,
                QWidget* pai = nullptr, Ditado& ditado = servicos::ditado());
    ~BotaoDitado() override;
    QToolButton* botao() const { return _botao; }
    // The elapsed-time pill's text ("m:ss"), empty when not shown.
    QString tempo() const;
    void tocar();
    void definirEstreito(bool estreito) { _estreito = estreito; }

private:
    void _atualizar();

    QObject* _dono;
    Ditado& _ditado;
    std::function<void(const QString&)> _alvo;
    bool _grande;
    bool _estreito = false;
    QToolButton* _botao = nullptr;
    class QLabel* _pilula = nullptr;
    std::unique_ptr<relogio::Temporizador> _segundos;
};
