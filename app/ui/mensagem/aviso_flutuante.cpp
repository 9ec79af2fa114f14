#include "ui/mensagem/aviso_flutuante.h"

#include <QWidget>

PecaDoAviso ConteudoDoAviso::comoPeca() const {
    PecaDoAviso p;
    p.tipo = PecaDoAviso::Tipo::conteudoDoAviso;
    p.texto = texto;
    return p;
}

DescricaoDoAviso avisoFlutuante(QWidget* contexto, AcaoDoAviso acao, const QString& texto) {
    DescricaoDoAviso d;
    d.conteudo = ConteudoDoAviso{texto}.comoPeca();
    const QWidget* janela = contexto ? contexto->window() : nullptr;
    if (janela && janela->width() > 760) d.largura = 560;
    d.acao = std::move(acao);
    d.duracaoMs = 8'000;
    d.persistente = true;
    return d;
}
