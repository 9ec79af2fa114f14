#include "core/projetos/busca_rapida_projeto.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

int BuscaRapidaProjeto::_subsequencia(QStringView nome, QStringView palavra) {
    qsizetype de = 0;
    for (QChar c : palavra) {
        const qsizetype achado = nome.indexOf(c, de);
        if (achado < 0) return 0;
        de = achado + 1;
    }
    const qsizetype d = std::abs(nome.size() - palavra.size());
    return int(std::max<qsizetype>(8 - d, 1));
}

QList<ItemBuscaRapida> BuscaRapidaProjeto::buscar(const MapaDoProjeto& mapa, const QString& consulta) const {
    static const QRegularExpression brancos(u"\\s+"_s);
    const QStringList palavras = consulta.trimmed().toLower().split(brancos, Qt::SkipEmptyParts);
    QList<ItemBuscaRapida> itens;
    if (palavras.isEmpty()) {
        for (const ArquivoIndexado& a : mapa.arquivos) {
            if (itens.size() >= kMaximoDeItens) break;
            itens << ItemBuscaRapida{a, a.caminho, 0};
        }
        return itens;
    }
    struct Achado {
        int indice;
        int pontos;
        int simbolo; // the symbol line that labels the hit, -1 for none
    };
    std::vector<Achado> achados;
    const std::shared_ptr<const FormasMinusculasDoMapa> f = mapa.formasMinusculas();
    for (int i = 0; i < mapa.arquivos.size(); ++i) {
        const QString& caminho = f->caminhos[std::size_t(i)];
        const QStringView nome = QStringView(caminho).mid(caminho.lastIndexOf(u'/') + 1);
        // The symbol lines joined by line feeds; a word holds none, so the first place it
        // occurs lies in the first line that contains it.
        const QString& simbolos = f->simbolos[std::size_t(i)];
        int pontos = 0, rotulo = -1;
        for (const QString& p : palavras) {
            if (nome == p) pontos += 30;
            if (nome.startsWith(p)) pontos += 18;
            if (caminho.contains(p)) pontos += 10;
            pontos += _subsequencia(nome, p);
            const qsizetype em = simbolos.isEmpty() ? -1 : simbolos.indexOf(p);
            if (em >= 0) {
                pontos += 12;
                rotulo = int(QStringView(simbolos).left(em).count(u'\n'));
            }
        }
        if (pontos > 0) achados.push_back({i, pontos, rotulo});
    }
    const auto quantos = std::min<std::size_t>(achados.size(), kMaximoDeItens);
    std::partial_sort(achados.begin(), achados.begin() + qsizetype(quantos), achados.end(),
                      [&mapa](const Achado& x, const Achado& y) {
                          if (x.pontos != y.pontos) return x.pontos > y.pontos;
                          return mapa.arquivos[x.indice].caminho < mapa.arquivos[y.indice].caminho;
                      });
    for (std::size_t k = 0; k < quantos; ++k) {
        const Achado& h = achados[k];
        const ArquivoIndexado& a = mapa.arquivos[h.indice];
        const QString texto = h.simbolo < 0 ? a.caminho : a.simbolos[h.simbolo] + u" — "_s + a.caminho;
        itens << ItemBuscaRapida{a, texto, h.pontos};
    }
    return itens;
}
