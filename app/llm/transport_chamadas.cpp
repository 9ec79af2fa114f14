#include "llm/transport_chamadas.h"

#include "core/texto/contexto_interno.h"

#include <QRegularExpression>

void MontadorDeChamadas::pedaco(int indice, const std::optional<QString>& id,
                                const std::optional<QString>& nome,
                                const std::optional<QString>& argumentos) {
    Parcial& p = _parciais[indice];
    if (id && !id->isEmpty()) p.id = *id;
    if (nome && !nome->isEmpty()) p.nome = *nome;
    if (argumentos && !argumentos->isEmpty()) p.argumentos += *argumentos;
}

std::optional<ProgressoDeEscrita> MontadorDeChamadas::progresso(int indice) {
    auto it = _parciais.find(indice);
    if (it == _parciais.end()) return std::nullopt;
    Parcial& p = it->second;
    if (p.nome != u"escrever_arquivo" && p.nome != u"editar_arquivo") return std::nullopt;
    const QString& t = p.argumentos;

    static const QString chaveConteudo = QStringLiteral("\"conteudo\"");
    if (p.inicioConteudo < 0) {
        // A key cut at the end of the text so far is found once it completes.
        const qsizetype de = std::max<qsizetype>(0, p.buscadoAte - chaveConteudo.size() + 1);
        p.inicioConteudo = t.indexOf(chaveConteudo, de);
        p.buscadoAte = t.size();
        if (p.inicioConteudo >= 0) p.contadoAte = p.inicioConteudo;
    }
    if (p.inicioConteudo >= 0) {
        // Two escaped line breaks never overlap, so counting pair starts is exact.
        for (qsizetype i = p.contadoAte; i + 1 < t.size(); ++i)
            if (t.at(i) == u'\\' && t.at(i + 1) == u'n') ++p.linhas;
        p.contadoAte = std::max(p.contadoAte, t.size() - 1);
    }

    if (!p.caminho) {
        static const QRegularExpression padrao(QStringLiteral(R"re("caminho"\s*:\s*"([^"]*)")re"));
        static const QString chaveCaminho = QStringLiteral("\"caminho\"");
        // Only the last key can still complete as more text arrives (any earlier one
        // would have its value closed by that key's quotes), so the next search starts
        // there, or where a key cut at the end may begin.
        const auto m = padrao.match(t, p.caminhoBuscadoAte);
        if (m.hasMatch()) {
            p.caminho = m.captured(1);
        } else {
            qsizetype ultima = -1;
            for (qsizetype k = p.caminhoBuscadoAte; (k = t.indexOf(chaveCaminho, k)) >= 0; ++k)
                ultima = k;
            p.caminhoBuscadoAte =
                ultima >= 0 ? ultima
                            : std::max<qsizetype>(p.caminhoBuscadoAte, t.size() - chaveCaminho.size() + 1);
        }
    }
    QString arquivo;
    if (p.caminho && !p.caminho->isEmpty()) {
        static const QRegularExpression separadores(QStringLiteral(R"([/\\])"));
        arquivo = p.caminho->split(separadores).last();
    }
    return ProgressoDeEscrita{arquivo, p.nome, p.linhas};
}

QList<PedidoFerramenta> MontadorDeChamadas::fechar() {
    QList<PedidoFerramenta> r;
    for (const auto& [indice, p] : _parciais)
        if (!p.nome.isEmpty()) r << p.montar(QString::number(indice));
    _parciais.clear();
    return r;
}

PedidoFerramenta MontadorDeChamadas::Parcial::montar(const QString& indice) const {
    PedidoFerramenta c;
    c.id = id.isEmpty() ? nome + u"_" + indice : id;
    c.nome = nome;
    const QString texto = argumentos.trimmed();
    if (texto.isEmpty()) return c;
    if (auto lido = json::tentarLer(texto); lido && lido->is_object()) {
        c.argumentos = std::move(*lido);
        return c;
    }
    c.argumentosIlegiveis = true;
    c.textoBruto = texto;
    return c;
}

namespace transport {

QSet<QPair<int, int>> resultadosComImagemQueViajam(const QList<OutMessage>& historico) {
    int ultimoUsuario = -1;
    for (int i = int(historico.size()) - 1; i >= 0; --i) {
        const OutMessage& m = historico[i];
        if (m.role == u"user" && !contexto_interno::mensagemDeContextoInterno(m.content)) {
            ultimoUsuario = i;
            break;
        }
    }
    QSet<QPair<int, int>> viajam;
    for (int i = int(historico.size()) - 1; i > ultimoUsuario; --i) {
        const OutMessage& m = historico[i];
        if (m.role != u"tool") continue;
        for (int j = int(m.respostas.size()) - 1; j >= 0; --j) {
            if (m.respostas[j].imagens.isEmpty()) continue;
            if (viajam.size() >= 4) return viajam;
            viajam.insert({i, j});
        }
    }
    return viajam;
}

} // namespace transport
