#include "core/avisos/contador_icone.h"

#include "core/texto/contagem_nao_lidas.h"
#include "core/texto/idioma.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/emblema_do_lancador.h"

ContadorIcone::ContadorIcone(FilaContadorIcone::Aplicar aplicar)
    : _aplicarDoIcone(aplicar ? std::move(aplicar) : &ContadorIcone::_aplicar) {}

void ContadorIcone::servirNoCanal() {
    CanalDeMetodos::de(QStringLiteral("parlatro.zu/contador"))
        .definirManipuladorDoApp([this](QString metodo, Json) -> QCoro::Task<Json> {
            if (metodo == u"reaplicar") co_await reaplicar();
            co_return Json();
        });
}

FilaContadorIcone& ContadorIcone::_fila() {
    if (!_filaDoIcone) _filaDoIcone = std::make_unique<FilaContadorIcone>(_aplicarDoIcone);
    return *_filaDoIcone;
}

QCoro::Task<> ContadorIcone::atualizar(int contagem, bool forcar) {
    co_await _fila().atualizar(contagem, Idioma::codigo(), forcar);
}

QCoro::Task<> ContadorIcone::reaplicar() {
    co_await atualizar(_fila().ultimaPedida(), true);
}

QCoro::Task<> ContadorIcone::limpar() {
    co_await atualizar(0);
}

QCoro::Task<> ContadorIcone::_aplicar(int contagem, QString) {
    // Without a session bus there is no dock to tell: nothing to retry.
    emblema_do_lancador::definir(contagem_nao_lidas::rotuloDoContador(contagem));
    co_return;
}
