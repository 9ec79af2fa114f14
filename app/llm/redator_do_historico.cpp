#include "llm/redator_do_historico.h"

#include "core/texto/redator.h"

#include <QCache>

namespace RedatorDeSegredos {

namespace {
// The history goes out whole with every turn, and its long texts (answers, tool outputs) read the
// same each time: their redaction is remembered, per thread, for the last few. A text is found
// by its whole content, so one that changed is redacted again.
QString redigirLembrado(const QString& texto) {
    constexpr qsizetype kMenor = 4096;
    // At most this many characters are held for it (what the history no longer holds stays
    // alive here until pushed out).
    constexpr qsizetype kGuardados = qsizetype(1) << 21;
    if (texto.size() < kMenor) return redigir(texto);
    thread_local QCache<QString, QString> lembrados(kGuardados);
    if (const QString* r = lembrados.object(texto)) return *r;
    QString r = redigir(texto);
    // A text too long for it is not kept (the cache drops it at once).
    lembrados.insert(texto, new QString(r), texto.size() + (r.constData() == texto.constData() ? 0 : r.size()));
    return r;
}
} // namespace

QList<OutMessage> mensagens(const QList<OutMessage>& historico) {
    QList<OutMessage> limpo;
    limpo.reserve(historico.size());
    for (const OutMessage& m : historico) {
        OutMessage c;
        c.role = m.role;
        c.imagens = m.imagens;
        c.documentos = m.documentos;
        c.blocos = m.blocos;
        c.mencoesPublicas = m.mencoesPublicas;
        // The public text reaches the provider as well: redacted too.
        c.textoPublico = m.textoPublico ? std::optional<QString>(redigirLembrado(*m.textoPublico)) : std::nullopt;
        c.content = redigirLembrado(m.content);
        for (const PedidoFerramenta& p : m.pedidos) {
            PedidoFerramenta q;
            q.id = p.id;
            q.nome = p.nome;
            q.argumentosIlegiveis = p.argumentosIlegiveis;
            q.argumentos = jsonRedigido(p.argumentos);
            q.textoBruto = redigirLembrado(p.textoBruto);
            c.pedidos << q;
        }
        for (const RespostaFerramenta& r : m.respostas) {
            RespostaFerramenta q;
            q.id = r.id;
            q.nome = r.nome;
            q.ok = r.ok;
            q.rotulo = r.rotulo;
            q.diferenca = r.diferenca;
            q.imagens = r.imagens;
            q.saida = redigirLembrado(r.saida);
            q.detalhe = redigirLembrado(r.detalhe);
            q.diff = redigirLembrado(r.diff);
            c.respostas << q;
        }
        limpo << c;
    }
    return limpo;
}

} // namespace RedatorDeSegredos
