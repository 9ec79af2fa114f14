/*
 * Turns arrivals in the team inbox into banners and leads a tap back to the room. An arrival
 * signalled in front passes through faixaDe and _mostrar to the banner stack, while a touched
 * notice goes straight to the room callback.
 */
#include "ui/equipe/avisos_da_equipe.h"

#include "equipe/caixa_equipe.h"
#include "equipe/foto_do_aviso.h"

using namespace Qt::StringLiterals;

namespace avisos_da_equipe {

QString linhaDeContexto(const ConversaDaCaixa& sala) {
    const QString tipo = sala.tipo();
    if (tipo == u"direta") return {};
    if (sala.pessoal() || tipo == u"grupo") return sala.nome();
    return sala.equipeNome() + u" · "_s + sala.nome();
}

FaixaPtr faixaDe(const ChegadaNaCaixa& chegada, std::function<void()> aoTocar) {
    auto f = std::make_shared<FaixaDoAviso>();
    f->chave = chegada.sala.id();
    f->autor = chegada.autor;
    f->onde = linhaDeContexto(chegada.sala);
    f->texto = chegada.texto;
    f->foto = chegada.foto;
    f->autorId = chegada.autorId;
    // The path is copied into the loader, so the photo can be read after `chegada` is gone.
    // Without a path the banner gets no loader.
    if (const QString caminho = chegada.foto; !caminho.isEmpty())
        f->carregarFoto = [caminho] { return foto_do_aviso::fotoDaEquipeParaAviso(caminho); };
    // Seconds become milliseconds: 1700000000 gives 1700000000000. Zero or a negative time leaves
    // `quando` unset here.
    if (chegada.quando >= 1) f->quando = QDateTime::fromMSecsSinceEpoch(chegada.quando * 1000);
    f->vezes = 1;
    f->aoTocar = std::move(aoTocar);
    return f;
}

void _mostrar(QWidget* overlay, const ChegadaNaCaixa& chegada, std::function<void()> aoTocar,
              FaixasDoTopo& faixas) {
    faixas.mostrar(faixaDe(chegada, std::move(aoTocar)), overlay);
}

void ligarCaixaDaEquipe(CaixaDaEquipe& caixa, std::function<QWidget*()> overlay,
                        std::function<void(const ChegadaNaCaixa&)> abrirSala, FaixasDoTopo& faixas) {
    QObject::connect(&caixa, &CaixaDaEquipe::avisoTocado, &caixa, [abrirSala](const ChegadaNaCaixa& c) {
        if (abrirSala) abrirSala(c);
    });
    // The overlay is asked for at each arrival, as it may not exist yet at wiring time. `faixas`
    // is held by address and must outlive this connection.
    QObject::connect(&caixa, &CaixaDaEquipe::chegouEmFrente, &caixa,
                     [overlay, abrirSala, todas = &faixas](const ChegadaNaCaixa& c) {
                         _mostrar(
                             overlay ? overlay() : nullptr, c,
                             [abrirSala, c] {
                                 if (abrirSala) abrirSala(c);
                             },
                             *todas);
                     });
    // Last, so that an arrival signalled during the start already finds both handlers.
    caixa.ligar();
}

} // namespace avisos_da_equipe
