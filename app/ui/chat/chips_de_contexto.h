#pragma once

// The context strip at the top of the chat page's column: for the open conversation it
// fills the work strip with the kind of work, where code runs and on which project, the
// active MCP servers and the step of the running task. A code chat without a project asks
// for one. It follows the open conversation, its settings, the turns, the project
// registry and the terminals while shown.

#include "core/app_state/servicos.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/servicos_da_interface.h"

#include <QWidget>

namespace chips_de_contexto {

// The strip's values for the open conversation (the actions are left empty), or none when
// the strip shows nothing: while the empty screen asks how to start, and for a
// companion's conversation without messages. The project and its server's nickname come from
// `projetos`, the place from the conversation's terminal in `terminais`.
std::optional<FaixaDeTrabalho> faixaDe(const ConversaAberta& conversa, const AjustesDaConversa& ajustes,
                                       const SessoesDoTurno& sessoes,
                                       const Projetos& projetos = servicos::projetos(),
                                       const Terminais& terminais = servicos::terminais());

} // namespace chips_de_contexto

class ChipsDeContexto : public QWidget {
    Q_OBJECT
public:
    explicit ChipsDeContexto(ConversaAberta& conversa = servicos::conversaAberta(),
                             const AjustesDaConversa& ajustes = servicos::ajustes(),
                             const MotorDoTurno& motor = servicos::motor(),
                             const SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                             QWidget* pai = nullptr, Projetos& projetos = servicos::projetos(),
                             Terminais& terminais = servicos::terminais(),
                             tema::Avisos& avisos = servicos_ui::avisos(),
                             AreaTrabalho& area = servicos_ui::areaTrabalho());
    FaixaDeTrabalhoView* faixa() const { return _faixa; }
    void reconstruir();

private:
    ConversaAberta& _conversa;
    const AjustesDaConversa& _ajustes;
    const SessoesDoTurno& _sessoes;
    Projetos& _projetos;
    Terminais& _terminais;
    AreaTrabalho& _area;
    FaixaDeTrabalhoView* _faixa = nullptr;
};
