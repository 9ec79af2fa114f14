#include "core/registros/caminhos_da_mensagem.h"

#include "core/base/json.h"

void caminhos_da_mensagem::reescrever(Message& mensagem,
                                      const std::function<QString(const QString&)>& novoTexto) {
    QList<ContentPart> partes;
    for (const ContentPart& p : std::as_const(mensagem.parts)) {
        if (p.type() == u"text") {
            partes << ContentPart::text(novoTexto(p.text().value_or(QString())));
        } else if (p.path() && !p.path()->isEmpty()) {
            Json j = p.toJson();
            j["path"] = json::js(novoTexto(*p.path()));
            partes << ContentPart::fromJson(j);
        } else {
            partes << p;
        }
    }
    mensagem.parts = partes;

    QList<AcaoDaIa> acoes;
    for (const AcaoDaIa& a : std::as_const(mensagem.acoes)) {
        AcaoDaIa::Campos c = a.campos();
        c.rotulo = novoTexto(c.rotulo);
        c.detalhe = novoTexto(c.detalhe);
        c.diff = novoTexto(c.diff);
        c.saida = novoTexto(c.saida);
        for (MidiaDaAcao& midia : c.midias) {
            midia.fonte = novoTexto(midia.fonte);
            midia.miniatura = novoTexto(midia.miniatura);
        }
        acoes << AcaoDaIa(std::move(c));
    }
    mensagem.acoes = acoes;
}
