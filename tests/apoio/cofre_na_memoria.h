#pragma once

// A vault held in memory for tests, with failures on demand. The Secret Service is
// used only by the vault's own tests.

#include "data/store_cofre.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace apoio {

class CofreNaMemoria : public CofreSeguro {
public:
    QCoro::Task<std::optional<QString>> ler(QString nome) override;
    QCoro::Task<> gravar(QString nome, QString valor) override;
    QCoro::Task<> apagar(QString nome) override;

    // What the vault holds.
    QMap<QString, QString> itens;
    // Every operation in order, as "ler nome", "gravar nome", "apagar nome".
    QStringList operacoes;

    // Failures on demand, each with `textoDaFalha`; `falharSe` decides per operation
    // ("ler", "gravar", "apagar") and name when set.
    bool falharLeituras = false;
    bool falharGravacoes = false;
    bool falharRemocoes = false;
    std::function<bool(const QString& operacao, const QString& nome)> falharSe;
    QString textoDaFalha = QStringLiteral("o cofre de teste recusou");
    CofreIndisponivel::Causa causaDaFalha = CofreIndisponivel::Causa::semResposta;

    // Called while the operation waits for its answer, as a real vault would let
    // other work run meanwhile (for example an account switch).
    std::function<void(const QString& operacao, const QString& nome)> durante;
    // Answer on a later turn of the event loop instead of at once.
    bool responderDepois = false;

private:
    QCoro::Task<> _passar(QString operacao, QString nome, bool falhar);
};

} // namespace apoio
