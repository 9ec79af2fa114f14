// What the desktop shell reads of the central state: theme and providers mirrored from
// the preferences, the working-conversation count and the tray lines.

#include "core/app_state/app_state.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/base/depuracao.h"
#include "data/store.h"

int AppState::quantidadeConversasComTrabalhoAtivo() const {
    if (_trabalhoAtivoParaTeste >= 0) return _trabalhoAtivoParaTeste;
    QSet<QString> ativas;
    for (auto it = _sessoesDoTurno->sessoes().cbegin(); it != _sessoesDoTurno->sessoes().cend(); ++it)
        if (_sessoesDoTurno->conversaOcupada(it.key())) ativas.insert(it.key());
    for (const QString& id : _envio->conversasComFilaAndando())
        ativas.insert(id);
    return int(ativas.size());
}

void AppState::recarregar() {
    // Before the settings store opens there is nothing to mirror yet.
    Store& s = servicos::store();
    if (!s.preferenciasCarregadas()) return;
    bool mudouAlgo = false;
    const QString tema = s.modoDoTema();
    if (tema != _themeMode) {
        _themeMode = tema;
        mudouAlgo = true;
    }
    try {
        const QList<ProviderProfile> lidos = s.loadProviders();
        QStringList antes, depois;
        for (const auto& p : std::as_const(provedores().provedores()))
            antes << p.id;
        for (const auto& p : lidos)
            depois << p.id;
        // The providers' service notifies on its own.
        if (antes != depois) provedores().definirProvedores(lidos);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[estado] provedores ilegíveis ao recarregar: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (mudouAlgo) notificar();
}
