#include "ui/ajustes/navegadores.h"

#include <algorithm>

void SessaoDeNavegador::definirAbas(QList<AbaDoNavegador> abas) {
    _abas = std::move(abas);
    Q_EMIT mudou();
}

bool SessaoDeNavegador::carregando() const {
    return std::any_of(_abas.cbegin(), _abas.cend(), [](const AbaDoNavegador& a) { return a.carregando; });
}

QString Navegadores::_chave(const QString& chave) {
    return chave.isEmpty() ? QStringLiteral("_avulsa") : chave;
}

SessaoDeNavegador* Navegadores::de(const QString& chave) {
    auto& s = _sessoes[_chave(chave)];
    if (s) return s.get();
    s = std::make_shared<SessaoDeNavegador>();
    SessaoDeNavegador* feita = s.get();
    Q_EMIT mudou();
    return feita;
}

SessaoDeNavegador* Navegadores::existente(const QString& chave) const {
    const auto it = _sessoes.constFind(_chave(chave));
    return it == _sessoes.cend() ? nullptr : it->get();
}

void Navegadores::descartar(const QString& conversaId) {
    // Exactly that id: a deleted conversation never takes the loose session with it.
    if (conversaId.isEmpty() || _sessoes.remove(conversaId) == 0) return;
    Q_EMIT mudou();
}
