#include "llm/transport_tipos.h"

RespostaFerramenta RespostaFerramenta::comNota(const QString& nota) const {
    RespostaFerramenta r = *this;
    r.saida = saida + u"\n" + nota;
    return r;
}

RespostaFerramenta RespostaFerramenta::semImagens() const {
    RespostaFerramenta r = *this;
    r.saida = saida + u"\n" + u"[a imagem não foi enviada: este modelo não enxerga imagens]";
    r.imagens.clear();
    return r;
}

std::optional<ArquivoDoServidor> ArquivoDoServidor::deJson(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    auto ler = [&](const char* chave) {
        const Json* c = json::campo(v, chave);
        return c ? json::formaDeTexto(*c).trimmed() : QString();
    };
    ArquivoDoServidor a{ler("nome"), ler("url"), ler("detalhe")};
    if (a.nome.isEmpty() || !a.url.startsWith(u"https://")) return std::nullopt;
    return a;
}

LlmEvent LlmEvent::delta(const QString& texto) {
    LlmEvent e("delta");
    e.text = texto;
    return e;
}

LlmEvent LlmEvent::reasoning(const QString& texto) {
    LlmEvent e("reasoning");
    e.raciocinio = texto;
    return e;
}

LlmEvent LlmEvent::ferramentas(QList<PedidoFerramenta> pedidos, QList<Json> blocos) {
    LlmEvent e("ferramentas");
    e.pedidos = std::move(pedidos);
    e.blocos = std::move(blocos);
    return e;
}

LlmEvent LlmEvent::escrevendo(const QString& arquivo, const QString& ferramenta, qint64 progresso) {
    LlmEvent e("escrevendo");
    e.text = arquivo;
    e.ferramenta = ferramenta;
    e.progresso = progresso;
    return e;
}

LlmEvent LlmEvent::acao(RespostaFerramenta resposta) {
    LlmEvent e("acao");
    e.resposta = std::move(resposta);
    return e;
}

LlmEvent LlmEvent::retirarTexto(qint64 quantos) {
    LlmEvent e("retirar_texto");
    e.retirar = quantos;
    return e;
}

LlmEvent LlmEvent::geracao(Json mapa) {
    LlmEvent e("generation");
    e.generation = std::move(mapa);
    return e;
}

LlmEvent LlmEvent::sources(QList<WebSource> fontes) {
    LlmEvent e("sources");
    e.fontes = std::move(fontes);
    return e;
}

LlmEvent LlmEvent::modeloReal(const QString& modelo) {
    LlmEvent e("modelo_real");
    e.text = modelo;
    return e;
}

LlmEvent LlmEvent::videoDoServidorIniciado(Json mapa) {
    LlmEvent e("video_do_servidor");
    e.video = std::move(mapa);
    return e;
}

LlmEvent LlmEvent::arquivosDoServidorProntos(QList<ArquivoDoServidor> arquivos) {
    LlmEvent e("arquivos_do_servidor");
    e.arquivos = std::move(arquivos);
    return e;
}

LlmEvent LlmEvent::imagemDoServidor(const QUrl& imagem, bool temModelo3d, std::optional<QUrl> abrir,
                                    bool sensivel) {
    LlmEvent e("imagem_do_servidor");
    e.imagem = imagem;
    e.temModelo3d = temModelo3d;
    e.abrir = std::move(abrir);
    e.sensivel = sensivel;
    return e;
}

LlmEvent LlmEvent::metadadosRemotos(QList<AcaoDaIa> acoes, std::optional<qint64> duracaoMs,
                                    QStringList ferramentas) {
    LlmEvent e("metadados_remotos");
    e.acoesRemotas = std::move(acoes);
    e.duracaoMs = duracaoMs;
    e.ferramentasRemotas = std::move(ferramentas);
    return e;
}

LlmEvent LlmEvent::error(const QString& texto) {
    LlmEvent e("error");
    e.erro = texto;
    return e;
}

LlmEvent LlmEvent::done(std::optional<Json> usage, bool cortada) {
    LlmEvent e("done");
    e.usage = std::move(usage);
    e.cortada = cortada;
    return e;
}
