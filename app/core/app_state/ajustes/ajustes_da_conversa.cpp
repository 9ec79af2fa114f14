/*
 * Writes the personality through the shared store and tells listeners to read it again; other
 * settings get their fallback to the open conversation here.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"

#include "core/app_state/servicos.h"
#include "data/store.h"

#include <QPointer>
#include <exception>

AjustesDaConversa::AjustesDaConversa(AnfitriaoDosAjustes& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

QCoro::Task<bool> AjustesDaConversa::definirPersonalidade(QString tom, QString texto) {
    QPointer<AjustesDaConversa> eu(this);
    bool gravou = false;
    std::exception_ptr falha;
    try {
        Store& store = servicos::store();
        gravou = co_await store.setPersonalidade(tom);
        // The write comes before `&& gravou`, so a refused tone does not skip the text.
        gravou = (co_await store.setPersonalidadePersonalizada(texto)) && gravou;
    } catch (...) {
        falha = std::current_exception();
    }
    // This object may be destroyed during the writes.
    if (eu) Q_EMIT mudou();
    if (falha) std::rethrow_exception(falha);
    co_return gravou;
}

std::optional<Conversation> AjustesDaConversa::_ouAberta(const std::optional<Conversation>& conversa) const {
    return conversa ? conversa : _anfitriao.conversaAberta();
}
