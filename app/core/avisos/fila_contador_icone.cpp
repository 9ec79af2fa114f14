#include "core/avisos/fila_contador_icone.h"

QCoro::Task<> FilaContadorIcone::atualizar(int contagem, QString idioma, bool forcar) {
    contagem = std::max(contagem, 0);
    _ultimaPedida = contagem;
    const quint64 meu = ++_pedido;
    if (forcar) ++_geracaoForcada;
    // Named before the co_await (see core/base/gcc12.h).
    std::function<QCoro::Task<>()> passo = [this, meu, contagem, idioma]() -> QCoro::Task<> {
        if (_pedido != meu) co_return; // a newer request will apply
        const quint64 forcada = _geracaoForcada;
        if (forcada == _geracaoForcadaAplicada && contagem == _ultimaAplicada && _idiomaAplicado == idioma)
            co_return;
        try {
            co_await _aplicar(contagem, idioma);
            _ultimaAplicada = contagem;
            _idiomaAplicado = idioma;
            _geracaoForcadaAplicada = forcada;
        } catch (...) {
        }
    };
    co_await _cadeia.executar<void>(passo);
}
