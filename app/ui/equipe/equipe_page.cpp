/*
 * Words failures for the team screens, shows them as a notice, and opens a team room in the screen
 * its kind calls for. The kind comes from the inbox or, for a room not listed there, from one read
 * of the server. The screen is guarded across that wait; the inbox is not, and must outlive it.
 */
#include "ui/equipe/equipe_page.h"

#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/equipe/sala_da_equipe_tela.h"

#include "ui/base/aviso_no_topo.h"
#include <QPointer>

using namespace Qt::StringLiterals;

namespace equipe_page {

QString textoDoErroDaEquipe(const std::exception& falha) {
    return EquipeApi::textoDoErro(falha);
}

QString textoDoErroDaEquipe(const std::exception_ptr& falha) {
    try {
        // Rethrowing is how the stored exception's type is recovered. A null pointer, or something
        // that is not a std::exception, falls through to the fixed sentence.
        if (falha) std::rethrow_exception(falha);
    } catch (const std::exception& e) {
        return textoDoErroDaEquipe(e);
    } catch (...) {
    }
    return idioma::t(u"Não consegui falar com o servidor agora. Tente de novo."_s);
}

void avisarEquipe(QWidget* contexto, const QString& texto) {
    if (!contexto) return;
    AvisoNoTopo::avisarNoTopo(contexto, texto);
}

QCoro::Task<bool> _ehConversaDeIa(CaixaDaEquipe& caixa, QString salaId) {
    // A listed room is answered without any request.
    if (const std::optional<ConversaDaCaixa> s = caixa.porId(salaId)) co_return s->tipo() == u"ia";
    try {
        auto lendo = EquipeApi::pedir("GET", u"/sala/"_s + ZuSync::segmento(salaId), std::nullopt,
                                      EquipeApi::kPrazoPadraoMs,
                                      ConsultaDaEquipe{{u"desde"_s, u"0"_s}, {u"espera"_s, u"0"_s}});
        const Json r = co_await std::move(lendo);
        // A reply lacking a "sala" object or its "tipo" counts as an ordinary room.
        const Json* sala = json::campo(r, "sala");
        const Json* tipo = sala && sala->is_object() ? json::campo(*sala, "tipo") : nullptr;
        co_return tipo&& json::formaDeTexto(*tipo) == u"ia";
    } catch (const std::exception&) {
    }
    co_return false;
}

QCoro::Task<> abrirSalaDaEquipe(QWidget* contexto, QString salaId, QString equipeId, CaixaDaEquipe& caixa) {
    QPointer<QWidget> onde(contexto);
    auto perguntando = _ehConversaDeIa(caixa, salaId);
    const bool ia = co_await std::move(perguntando);
    if (!onde) co_return;
    if (ia) {
        co_await chat_compartilhado_ui::abrirChatCompartilhado(onde, salaId);
        co_return;
    }
    // The new screen is handed this same inbox by reference.
    CaixaDaEquipe* c = &caixa;
    tela_no_layout::abrirTela(
        onde, u"mensagens"_s, [salaId, equipeId, c] { return new SalaDaEquipeTela(salaId, equipeId, *c); },
        DestinoDoTrilho::mensagens, Navegador::atual());
}

} // namespace equipe_page
