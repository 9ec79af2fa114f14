#include "apoio/cofre_na_memoria.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace apoio {

QCoro::Task<> CofreNaMemoria::_passar(QString operacao, QString nome, bool falhar) {
    operacoes << operacao + QLatin1Char(' ') + nome;
    if (responderDepois) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (durante) durante(operacao, nome);
    if (falhar || (falharSe && falharSe(operacao, nome))) throw CofreIndisponivel(textoDaFalha, causaDaFalha);
}

QCoro::Task<std::optional<QString>> CofreNaMemoria::ler(QString nome) {
    co_await _passar(QStringLiteral("ler"), nome, falharLeituras);
    const auto it = itens.constFind(nome);
    if (it == itens.cend()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> CofreNaMemoria::gravar(QString nome, QString valor) {
    co_await _passar(QStringLiteral("gravar"), nome, falharGravacoes);
    itens.insert(nome, valor);
}

QCoro::Task<> CofreNaMemoria::apagar(QString nome) {
    co_await _passar(QStringLiteral("apagar"), nome, falharRemocoes);
    itens.remove(nome);
}

} // namespace apoio
