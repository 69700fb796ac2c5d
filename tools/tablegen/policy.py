"""The mapping policy: which target character each source character takes,
the hand lists that the inputs lack, and the examples that must come out right.

The rules are written beside the code that applies them (IDEOGRAPH CHAINS,
HAND LISTS, LOOK-ALIKE CLASSES, STAND-INS, PRESENTATION FORMS, HEAVY
BOX-DRAWING LINES, and the reverse table read backwards in build_tables)."""

import unicodedata

from .codings import BIG5, CODING_NAMES, GB, JIS, TABLES, TableError, is_ideograph
from .examples import read_examples

# IDEOGRAPH CHAINS.  For each source ideograph a chain of candidate characters is
# built; the first candidate that the target coding has is taken.  The chain
# follows the curated dictionaries, then Unihan's traditional/simplified links,
# then the character itself, then the one-way hand entries, then well-attested
# variants and the hand pairs.  Where a dictionary gives a character of the
# source coding several candidates (钟 鍾/鐘, 干 幹/乾/干, Big5 瞭 瞭/了, JIS 弁
# 辨/辯/瓣/辦), they are taken in the order of their use in the source's own
# kind of text (tablegen/evidence.py, listed in data/choices.txt): 钟 -> 鐘.
#
#   GB 2312 -> Big5      STCharacters, each candidate in its Taiwan form
#                        (TWVariants) before itself; Unihan kTraditionalVariant
#                        likewise; the character itself, then its Taiwan form
#                        (幺 -> 么, as Big5 has no 幺).
#   Big5 -> GB 2312      TSCharacters; the reversed Taiwan variants (Taiwan form
#                        -> OpenCC form) then TSCharacters of those; Unihan
#                        kSimplifiedVariant; the character itself; for a
#                        Japanese form that Big5 holds, its traditional forms
#                        (JPShinjitaiCharacters, JPVariantsRev) simplified, as
#                        from JIS EUC (伝 -> 傳 -> 传).
#   GB 2312 -> JIS EUC   STCharacters and Unihan kTraditionalVariant, each
#                        candidate in its Japanese form (JPVariants) before itself;
#                        the Japanese form of the character; the character itself;
#                        then the one-sense simplified form (below) of a GB 2312
#                        character that is also a traditional form (醣 -> 糖).
#   Big5 -> JIS EUC      Japanese form (JPVariants) first (學 -> 学); then the
#                        character itself; only then the reversed Taiwan variants
#                        and their Japanese forms (reversed Taiwan variants are
#                        one-to-many in sense: 參 -> 蔘, 鯰 -> 鮎, so they never
#                        come before the character itself); then the one-sense
#                        simplified form in its Japanese form (剝 -> 剥, 俠 -> 侠).
#   JIS EUC -> GB 2312   the traditional forms of a Japanese form in
#                        JPShinjitaiCharacters' order, each simplified
#                        (TSCharacters, Unihan kSimplifiedVariant) before itself;
#                        then the character simplified as a traditional character
#                        (東 -> 东) and the character itself, and the reversed
#                        JPVariantsRev forms simplified; the reversed forms come
#                        first only where the character is no current traditional
#                        character (国 -> 國 -> 国, but 連 -> 连, not 联).
#   JIS EUC -> Big5      the same order, each form in its Taiwan form before
#                        itself; then, after the character itself, Unihan's
#                        traditional links.  A Japanese character is never taken
#                        as a simplified one: JIS 叶 (kanau) is not 葉,
#                        though GB 叶 is the simplified form of 葉.  Last, the
#                        one-sense simplified form taken back to its traditional
#                        form (遡 -> 溯, 欅 -> 榉 -> 櫸).
#
# ONE-SENSE SIMPLIFIED FORM.  A character's TSCharacters form, where that form
# stands for one character only: STCharacters gives it a single traditional form
# or none, and it is itself no traditional character of another sense.  Going
# through a simplified form that merges senses would change the word: JIS 壜
# 'jar' is 坛 in GB 2312, but 坛 is first 壇 'altar'; Big5 錶 'watch' is 表,
# which is also 表 'surface'; Big5 薴 níng is 苧, which is also zhù 'ramie' (苎).
# A Big5 character of the same shape as a simplified one (宁 zhù, 优, 吨, 适
# kuò) is a character of its own and never taken through GB 2312's forms.
#
# Then, in every direction, the variants of the character and then those of
# every form the chain reached (its traditional, simplified, Taiwan and Japanese
# forms), each brought into the target's usage like the character itself:
# Unihan kZVariant (the same character in another glyph); kSemanticVariant and
# kSpecializedSemanticVariant links attested by at least two sources (links from
# a single old dictionary are noisy); the hand pairs below.  GB 颊 thus reaches
# 頰 through STCharacters and 頬 through 頰's hand pair; GB 帮 reaches 幫 and
# Unihan's 幇.  Then, where nothing fits, the reverse table read backwards (see
# build_tables).  Nothing fitting: no equivalent (a Japanese-only kanji such as
# 込 has none in GB 2312 or Big5; Chinese 浜 bāng is no 濱, though Japanese 浜
# is).

MIN_VARIANT_SOURCES = 2

# HAND LISTS.  Forms that readers treat as one character but that no input links.
# Each pair works both ways: wherever a chain takes a form as itself, the
# form's partner follows it at once (see HAND_PARTNERS), and the pair is one
# more variant link of every form a chain reaches.
HAND_VARIANT_PAIRS = [
    ("姉", "姊", "elder sister: Japanese form 姉, Chinese form 姊"),
    ("頬", "頰", "cheek: Japanese form 頬, Chinese form 頰"),
    ("喩", "喻", "metaphor: Japanese form 喩, Chinese form 喻"),
    ("噛", "嚙", "bite: Japanese form 噛, traditional Chinese 嚙 (simplified 啮)"),
    ("鴎", "鷗", "gull: Japanese form 鴎, traditional Chinese 鷗 (simplified 鸥)"),
    ("涜", "瀆", "defile: Japanese form 涜, traditional Chinese 瀆 (simplified 渎)"),
    ("壜", "罈", "jar: Japanese 壜, Chinese 罈 (simplified 坛, which is also 壇 'altar')"),
    ("罎", "罈", "jar: Japanese 罎, Chinese 罈"),
    ("儁", "俊", "talented: 儁 is the old form of 俊"),
    ("穌", "蘇", "revive; 耶穌 'Jesus', which Japanese writes 耶蘇"),
    # Big5 variant forms whose standard form is the Japanese one.  OpenCC
    # simplifies them into a character that is also itself (表 is 表 and 錶),
    # so no input tells the variants (佔 占) from the merged senses (錶 表).
    ("羡", "羨", "envy: one character in two glyphs"),
    ("嚐", "嘗", "taste: 嚐 is a later form of 嘗"),
    ("閒", "閑", "leisure: 閒 and 閑 (Japanese 閑暇)"),
    ("衹", "只", "only: 衹 is a form of 只 'only'"),
    ("檯", "台", "stand, table: 檯 (Japanese 台)"),
    ("榦", "幹", "trunk: 榦 is the old form of 幹"),
    ("确", "確", "certain: 确 is a variant of 確"),
    ("洼", "窪", "hollow: 洼 is a variant of 窪"),
    ("篱", "籬", "hedge: 篱 is a variant of 籬"),
    ("膻", "羶", "rank smell: 膻 and 羶"),
    ("鏽", "銹", "rust: 鏽 and 銹"),
    ("仿", "倣", "imitate: 仿 and 倣 (Japanese 模倣)"),
    ("佔", "占", "occupy: 佔 is a later form of 占 (Japanese 占領)"),
    ("佈", "布", "spread, announce: 佈告 (Japanese 布告)"),
    ("侷", "局", "cramped: 侷促 is 局促"),
    ("捱", "挨", "endure, lean on: 捱 is a variant of 挨"),
    ("硃", "朱", "cinnabar: 硃砂 is 朱砂"),
    ("傢", "家", "furniture: 傢具 (Japanese 家具)"),
    ("柺", "拐", "crutch: 柺杖 is 拐杖"),
    ("淩", "凌", "surpass: 淩 is a variant of 凌"),
    ("殭", "僵", "stiff: 殭 is a variant of 僵"),
    ("鵰", "雕", "eagle: 鵰 is a variant of 雕"),
    ("琱", "雕", "carve: 琱 is a variant of 雕"),
    ("衊", "蔑", "slander: 誣衊 is 誣蔑"),
    ("譭", "毀", "slander: 譭謗 is 毀謗"),
    ("灕", "漓", "dripping: 淋灕 is 淋漓"),
    ("廕", "蔭", "shade: 庇廕 is 庇蔭"),
    ("衚", "胡", "alley: 衚衕 is 胡同"),
    ("曏", "向", "formerly: 曏 is a form of 向"),
    ("倶", "俱", "all, together: Japanese form 倶 (倶楽部), Chinese form 俱"),
    ("礴", "礡", "磅礴 'majestic': GB 2312's glyph 礴, Big5's 礡"),
    ("劄", "剳", "劄記 'notes': Big5's glyph 劄, JIS EUC's 剳 (simplified 札记)"),
]
# A hand pair's partner is the same character in another form: in every chain
# it follows the character itself at once, before the dictionary's next
# candidate.  GB 仿 has STCharacters' candidates 仿 (imitate; also 仿佛) and
# 彷 (彷彿 'seemingly'); JIS EUC has no 仿, so the first candidate is taken in
# its Japanese form 倣 (模倣), not the second sense 彷.
HAND_PARTNERS = {}
for _a, _b, _ in HAND_VARIANT_PAIRS:
    HAND_PARTNERS.setdefault(_a, []).append(_b)
    HAND_PARTNERS.setdefault(_b, []).append(_a)

# Japanese characters that are not the simplified Chinese character of the same
# shape, so that no traditional form is looked for them.
JAPANESE_NOT_SIMPLIFIED = {
    "叶": "kanau 'to grant a wish'; the Chinese 叶 'leaf' is the simplified 葉",
}
# Japanese forms that Chinese text writes otherwise: JIS EUC character ->
# the traditional form that a Chinese reader writes, taken (in the target's
# usage) before the character itself, although Big5 or GB 2312 holds the
# identical character as a rare one.  One way: the Chinese form has its own
# JIS EUC code, or is in JIS EUC as the Japanese form.
JAPANESE_FORMS = [
    ("証", "證", "proof: 証明 is 證明; Big5 holds 証 only as a rare variant"),
    ("伝", "傳", "transmit: 伝 is the Japanese simplified form of 傳"),
    ("豊", "豐", "abundant: 豊 is the Japanese simplified form of 豐"),
    ("予", "預", "beforehand: 予定, 予約, 予算 are 預定, 預約, 預算; Chinese 予 is 'give'"),
    ("沈", "沉", "sink: 沈没, 沈黙 are 沉沒, 沉默; Chinese 沈 is first a surname"),
    ("粧", "妝", "make-up: 化粧 is 化妝"),
    ("缶", "罐", "can: 缶詰 is 罐頭; Chinese 缶 is an old earthen jar"),
    ("雰", "氛", "air, mood: 雰囲気 is 氛圍; Chinese 雰 is a rare word for falling snow"),
]
JAPANESE_FORM = {j: t for j, t, _ in JAPANESE_FORMS}
def _glyph_forms(pairs, reason):
    """(variant, ordinary, reason) for each two-character item of `pairs`."""
    return [(item[0], item[1], reason) for item in pairs.split()]


# JAPANESE STANDARD FORMS.  Chinese forms that Japanese text writes with
# another character of JIS EUC: the form that the post-war standard lists
# and the replacements of the same reading made for them put in their place
# (兇器 -> 凶器, 管絃楽 -> 管弦楽, 計劃 -> 計画), or the form that Japanese
# text simply uses (冰 -> 氷, 窗 -> 窓, 豬 -> 猪).  Into JIS EUC such a form
# takes the Japanese one before itself, wherever a chain reaches it: GB 凶
# reaches 兇 through its traditional candidates and is 凶 again, Big5 劃 is
# 画.  One way: JIS EUC also holds the Chinese form, which stays itself.
JAPANESE_STANDARD_FORMS = _glyph_forms(
    # replaced by a character of the same reading (兇器 -> 凶器, 管絃楽 ->
    # 管弦楽, 計劃 -> 計画, 悽惨 -> 凄惨, 饑饉 -> 飢饉, 煖房 -> 暖房, 馭者 -> 御者)
    "兇凶 絃弦 劃画 悽凄 饑飢 煖暖 馭御",
    "Japanese replaces it by a character of the same reading") + _glyph_forms(
    # the Japanese form of the character (艶, 奨励, 奴隷, 携帯, 遥か, 猪, 兎)
    "艷艶 豔艶 獎奨 隸隷 攜携 遙遥 豬猪 邇迩 兔兎 礙碍 廚厨",
    "the Japanese form of the character") + _glyph_forms(
    # the character Japanese text writes for it (凄惨, 一分一厘, 脳裏, 隣人,
    # 竪琴, 氷, 窓, 韮, 素朴, 喧嘩, 復讐, 遡る, 叡智, 粘土, 酢, 磁器, 汎用,
    # 鑑定, 舞踊, 掛ける, 庵, 狸); OpenCC's JPVariants has 酢 -> 醋 the
    # other way round
    "淒凄 釐厘 裡裏 鄰隣 豎竪 冰氷 窗窓 韭韮 樸朴 譁嘩 讎讐 溯遡 泝遡 睿叡 黏粘 "
    "醋酢 瓷磁 泛汎 鑒鑑 踴踊 挂掛 菴庵 貍狸",
    "Japanese text writes the other character") + [
    ("升", "昇", "rise: Chinese 升 is mostly 'to rise' (上升, 升级), which Japanese "
                 "writes 昇 (上昇, 昇級); Japanese 升 is the measure (一升)")]
JAPANESE_STANDARD = {}
for _c, _j, _ in JAPANESE_STANDARD_FORMS:
    JAPANESE_STANDARD.setdefault(_c, []).append(_j)

# Well-attested Unihan variant links that are wrong for running text: such a
# pair is never taken as a variant.
HAND_NOT_VARIANTS = [
    ("吲", "哂", "吲 yǐn (chemistry: 吲哚 indole) is not 哂 shěn 'to smile'"),
    ("扳", "攀", "扳 bān 'to pull' is not 攀 pān 'to climb'"),
    ("穌", "甦", "穌 in running text is 耶穌 'Jesus', not 甦 'to revive'"),
    ("蹧", "遭", "蹧 is 蹧蹋 'to ruin' (糟蹋), not 遭 'to meet with'"),
]


# ORDINARY FORMS.  A variant whose target coding lacks it and every form the
# chain reached takes its ordinary form, as the reader of the target writes
# it, brought into the target's usage (舖 -> 鋪 -> 铺 into GB 2312): one way,
# tried last, so it never displaces an equivalent found otherwise.  Unihan
# links most of these pairs only through a single dictionary, and such links
# are too noisy to take unreviewed (啊 -> 阿, 舀 -> 外); these are reviewed.
# The ordinary form is given in its traditional form.
HAND_ORDINARY_FORMS = [
    ("牠", "它", "'it', of animals: Taiwan's 牠; simplified and Japanese text write 它"),
    ("姪", "侄", "nephew, niece: 姪 is the traditional form of 侄 (姪女 侄女)"),
    ("砲", "炮", "cannon: 砲 is a variant of 炮 (Japanese 大砲, Chinese 大炮)"),
    ("玆", "茲", "this: 玆 is a variant of 茲 (simplified 兹)"),
    ("舖", "鋪", "shop: 舖 is a variant of 鋪 (simplified 铺)"),
    ("瞇", "眯", "squint: 瞇 is Taiwan's form of 眯"),
    ("銲", "焊", "weld: 銲 is Taiwan's form of 焊"),
    ("搾", "榨", "press: 搾 is a variant of 榨 (Japanese 搾取, Chinese 榨取)"),
    ("榨", "搾", "press: JIS EUC writes 搾 for 榨"),
    ("鎗", "槍", "gun, spear: 鎗 is a variant of 槍 (simplified 枪)"),
    ("毬", "球", "ball: 毬 is an old form of 球"),
    ("姫", "姬", "princess: 姫 is the Japanese form of 姬"),
    ("駄", "馱", "load of a pack animal: 駄 is the Japanese form of 馱 (simplified 驮)"),
    ("疎", "疏", "sparse: 疎 is the Japanese form of 疏"),
    ("菓", "果", "sweets: 菓 is a variant of 果 (菓子, Chinese 果子)"),
    ("雰", "氛", "air, mood: Japanese 雰囲気 is Chinese 氛圍"),
    ("沉", "沈", "sink: JIS EUC writes 沈 for 沉 (沈没, 沈黙)"),
    ("碳", "炭", "carbon: Japanese writes 炭素 for 碳"),
    ("蹧", "糟", "蹧蹋 'to ruin' is 糟蹋"),
    ("桌", "卓", "table: Japanese writes 卓 (食卓) for 桌"),
    ("份", "分", "share, portion: Japanese writes 一人分 for 一人份"),
    ("睏", "困", "sleepy: 睏 is Taiwan's form of 困"),
    ("賬", "帳", "account: Japanese writes 帳 (帳簿) for 賬"),
    ("徬", "彷", "徬徨 'to wander' is 彷徨"),
    ("傌", "馬", "the horse of Chinese chess: 傌 is the red side's, 馬 the black's"),
    ("痖", "啞", "mute: 痖 is the simplified 瘂, a variant of 啞, which Big5 lacks"),
    ("吋", "寸", "inch: 吋 is one character for 英寸, which simplified text writes 英寸"),
    ("呎", "尺", "foot: 呎 is one character for 英尺, which simplified text writes 英尺"),
    ("藁", "稿", "straw: 藁 is a variant of 稾, whose ordinary form is 稿 (Japanese 藁)"),
    ("榘", "矩", "carpenter's square: 榘 is a variant of 矩 (規榘 is 規矩)"),
    ("喰", "吃", "eat: 喰 is a Japanese character for 食う; Chinese text writes 吃"),
    ("櫺", "欞", "lattice: 櫺 is a variant of 欞 (simplified 棂)"),
    ("餧", "餵", "to feed: 餧 is an old form of 餵 (simplified 喂)"),
] + _glyph_forms(
    # Big5's old and variant glyphs of characters that GB 2312 and JIS EUC
    # hold in their ordinary form.
    "卄廿 阬坑 珪圭 祐佑 迺乃 隄堤 鉋刨 瘉愈 撢撣 頫俯 餽饋 鼇鰲 攷考 坵丘 怳恍 "
    "洿污 秏耗 胑肢 苺莓 挐拿 欬咳 烝蒸 迻移 婬淫 悊哲 掽碰 桼漆 荳豆 釬焊 "
    "堿鹼 殽淆 鈆鉛 寘置 揅研 筦管 筭算 蜨蝶 銕鐵 餂舔 噉啖 撘搭 蝡蠕 遯遁 醆盞 "
    "諠喧 螘蟻 嬭奶 篴笛 簁篩 醡榨 骾鯁 毉醫 繖傘 罋甕 甖罌 嚬顰 歠啜 颿帆 懽歡 "
    "臝裸 趯躍 轝輿 鷰燕 麤粗 矙瞰 龤諧 饟餉 艸草 剉銼 咷啕 炰炮 唅含 陜狹 偁稱 "
    "崋華 悐惕 紬綢 荍蕎 蚘蛔 衒炫 觕粗 傜徭 寍寧 尰腫 渰淹 菫堇 莿刺 菑災 軶軛 "
    "喿噪 搤扼 煇輝 碕崎 萲萱 蜋螂 遉偵 愬訴 愻遜 搫搬 摠總 朢望 膆嗉 蒨茜 墫樽 "
    "墝磽 憰譎 潬灘 箾簫 諕唬 鋑鐫 鼏冪 撽擊 歕噴 磥磊 縚縧 罃罌 蔾藜 虣暴 賮贐 "
    "骻胯 鴞梟 褵縭 鍉匙 麰牟 儭襯 懮憂 擿擲 旛幡 瀁漾 皦皎 蘤花 蹝屣 鎒耨 鎙槊 "
    "劄札 羃冪 臕膘 蟺蟮 饇飫 鵻隼 鐀匱 蠩蜍 龒龍 臞癯 鬫闞 玁獫 鱠膾 讘囁",
    "an old or variant glyph of the same character") + _glyph_forms(
    # JIS EUC's old and variant glyphs (many from names and older texts).
    "呑吞 廼乃 脇脅 亊事 偸偷 凾函 刄刃 刋刊 劒劍 匳奩 簒篡 噐器 姙妊 寳寶 嵜崎 "
    "崘崙 帋紙 廐廄 廸迪 恊協 悋吝 愽博 憙喜 憇憩 擧舉 攅攢 暎映 澁澀 熈熙 犇奔 "
    "犲豺 璢琉 甞嘗 畄留 畆畝 皃貌 蘯盪 瞹曖 碯瑙 穉稚 龝秋 竝並 粃秕 緤紲 繦襁 "
    "纎纖 飜翻 肬疣 膓腸 艢檣 蕚萼 蘂蕊 蕋蕊 蠏蟹 衂衄 覊羈 貭質 軆體 躱躲 輙輒 "
    "迯逃 鏥銹 鑚鑽 閧鬨 襍雜 韈襪 飃飄 餠餅 鰕蝦 偐贗 篠筱 扞捍 櫂棹 絖纊 籥龠",
    "an old or variant glyph of the same character") + _glyph_forms(
    # GB 2312's forms that Big5 holds only in another glyph.
    "飚飆 癯臞 蟮蟺 疃畽 篡簒 躲躱 偷偸 吞呑 攒攅 刨鉋",
    "the same character in the glyph the target coding holds") + _glyph_forms(
    # JIS EUC's Japanese simplified forms of characters that Chinese text
    # writes in the traditional form (and simplifies on its own way).
    "鴬鶯 潅灌 諌諫 尭堯 頚頸 砿礦 讃讚 賎賤 楕橢 壷壺 嚢囊 蝿蠅 箆篦 侭儘 篭籠 "
    "駈驅",
    "the Japanese simplified form of the traditional character") + _glyph_forms(
    # JIS EUC's variant glyphs found in names and older texts.
    "穐秋 薗園 苅刈 楯盾 嶋島 楳梅 冨富 鉾矛 鑓槍 燐磷 "
    "煕熙 閇閉 餝飾 嶌島 夛多 舩船 聟婿 亰京 仭仞 冦寇 凖準 劔劍 剱劍 卆卒 丗世 "
    "夘卯 侫佞 尓爾 廏廄 廰廳 彜彝 愼慎 懴懺 旙幡 晄晃 曵曳 昿曠 枩松 渕淵 濳潛 "
    "澑溜 飮飲 殱殲 爼俎 疉疊 疂疊 竸競 冐冒 躰體 邉邊 逹達 鐡鐵 靱韌 鼡鼠 戝賊 "
    "貮貳 翆翠 聨聯 莵菟 蘓蘇 乕虎 譱善 麁粗 圀國 禝稷",
    "a variant glyph of the same character") + _glyph_forms(
    # Big5's variant glyphs found among the characters GB 2312 and JIS EUC
    # lack.
    "瞚瞬 蕅藕 礭確 澂澄",
    "a variant glyph of the same character") + _glyph_forms(
    # Big5's variant forms of common words that GB 2312 writes with the
    # ordinary character (車伕 车夫, 啣 衔, 揹 背, 痲痺 麻痹, 慇懃 殷勤,
    # 糢糊 模糊, 醱酵 发酵, 暸解 了解, 朦矓 朦胧, 跼促 局促).
    "伕夫 玨珏 珮佩 啣銜 琍璃 揹背 傚效 勦剿 痲麻 痳淋 慇殷 踫碰 撚捻 瞋嗔 "
    "暸瞭 糢模 繙翻 醱發 鑪爐 嬝裊 踡蜷 覜眺 谿溪 颺揚 瓖鑲 矓朧 勣績 跼局 遝沓 "
    "蔆菱 篛箬 譆嘻 鑤刨 偺咱 溉漑",
    "a variant form of the same word's character")
ORDINARY_FORM = {}
for _v, _o, _ in HAND_ORDINARY_FORMS:
    ORDINARY_FORM.setdefault(_v, []).append(_o)

# One-way hand candidates: (source coding, character) -> candidates, each
# brought into the target's usage (Taiwan, simplified or Japanese form) and
# tried after the chain's dictionary forms and before any variant link.
HAND_ONE_WAY = {
    (BIG5, "妳"): ["你"],   # 'you' (to a woman): simplified and Japanese text write 你
    (BIG5, "祂"): ["他"],   # 'He' (of a deity): simplified text writes 他
    # The formal numeral three (大寫, written on cheques so that 三 cannot be
    # altered): STCharacters gives 叁 only 叄, which Big5 lacks, and links
    # neither to 參; Unihan's semantic link 叁 -> 三 drops the formality.  參
    # is the formal numeral of Taiwan's 壹貳參肆; JIS EUC takes its Japanese
    # form 参, the Japanese formal numeral (壱弐参).  One way: 參 is also 参.
    (GB, "叁"): ["參"],
}


def variants_of(uh, ch):
    """Unihan kZVariant links, the kSemanticVariant and
    kSpecializedSemanticVariant links attested by enough sources, then the hand
    pairs; less the refused pairs."""
    variants = uh.plain("kZVariant", ch)
    for field in ("kSemanticVariant", "kSpecializedSemanticVariant"):
        variants += uh.attested(field, ch, MIN_VARIANT_SOURCES)
    for a, b, _ in HAND_VARIANT_PAIRS:
        if ch == a:
            variants.append(b)
        elif ch == b:
            variants.append(a)
    refused = {b for a, b, _ in HAND_NOT_VARIANTS if a == ch}
    refused |= {a for a, b, _ in HAND_NOT_VARIANTS if b == ch}
    return [v for v in _dedupe(variants) if v not in refused]


def _dedupe(items):
    seen, out = set(), []
    for x in items:
        if x not in seen:
            seen.add(x)
            out.append(x)
    return out


def _japanese_variants(inp):
    """JPVariants less the entries that go against a Japanese standard form
    (酢 -> 醋, where Japanese writes 酢 for 醋), made once per inputs."""
    if not hasattr(inp, "japanese_variants"):
        inp.japanese_variants = {
            t: [j for j in js if t not in JAPANESE_STANDARD.get(j, [])]
            for t, js in inp.cc["JPVariants"].items()}
    return inp.japanese_variants


class Forms:
    """The forms of a character that the chains of one source coding reach,
    each as a list of candidates in the order to try."""

    def __init__(self, inp, src, tgt, weighed=True):
        self.inp, self.src, self.tgt = inp, src, tgt
        self.weighed = weighed
        cc, self.uh = inp.cc, inp.unihan
        self.st, self.ts = cc["STCharacters"], cc["TSCharacters"]
        self.tw, self.twrev = cc["TWVariants"], cc["TWVariantsRev"]
        self.jp = _japanese_variants(inp)
        self.jprev = cc["JPVariantsRev"]
        self.shin, self.shinrev = cc["JPShinjitaiCharacters"], inp.shinjitai_rev

    @staticmethod
    def itself(t):
        return [t] + HAND_PARTNERS.get(t, [])

    def taiwan(self, t):
        return self.tw.get(t, []) + self.itself(t)

    def japanese(self, t):
        return (JAPANESE_STANDARD.get(t, []) + self.jp.get(t, []) + self.shinrev.get(t, [])
                + self.itself(t))

    # A dictionary's candidates in the order of the evidence of use
    # (tablegen/evidence.py): 钟 -> 鐘 before 鍾, 瞭 -> 了 before 瞭.  The
    # evidence is that of the source's own text: Chinese 覆 is often 答覆
    # 'reply' (答复), Japanese 覆 never (答復), so a Japanese source takes
    # TSCharacters in its own order.
    def in_use(self, coding, t, candidates):
        if coding != self.src or not self.weighed:
            return candidates
        return self.inp.ordered(coding, t, candidates, self.tgt)

    def simplified_forms(self, t):
        return self.in_use(BIG5, t, self.ts.get(t, []))

    def old_forms(self, t):
        return self.in_use(JIS, t, self.shin.get(t, []))

    def simplified(self, t):
        return self.simplified_forms(t) + self.uh.plain("kSimplifiedVariant", t) + self.itself(t)

    def traditional(self, t):
        return self.in_use(GB, t, self.st.get(t, [])) + self.uh.plain("kTraditionalVariant", t)

    def current_traditional(self, t):
        # JPVariantsRev is a reversed dictionary, one-to-many in sense (連 is
        # also the Japanese form of 聯, 煙 of 菸): a Japanese character that is
        # itself a current traditional character (STCharacters does not map it
        # to another form first) stays itself before any reversed variant.
        return t not in self.st or self.st[t][0] == t

    def one_sense_simplified(self, t):
        # The simplified forms (TSCharacters) of t that stand for one
        # character only: STCharacters gives them a single traditional form
        # (or none: they are their own), and they are no traditional character
        # of another sense themselves.  Not 錶 -> 表, as 表 is both 表 and 錶
        # 'watch'; not 薴 -> 苧, as 苧 níng is also zhù 'ramie', simplified 苎.
        return [s for s in self.ts.get(t, [])
                if len(self.st.get(s, [s])) == 1 and self.ts.get(s, [s]) == [s]]

    def from_japanese(self, ch, finish):
        """A Japanese character's forms, each brought into the target's usage
        by `finish`: the form Chinese text writes, the old forms, then the
        character itself and its reversed variants in the order its being a
        current traditional character gives."""
        out = finish(JAPANESE_FORM[ch]) if ch in JAPANESE_FORM else []
        for t in self.old_forms(ch):
            out += finish(t)
        return out, [x for t in self.jprev.get(ch, []) for x in finish(t)]


def chain_gb_big5(f, ch):
    out = []
    for t in f.traditional(ch):
        out += f.taiwan(t)
    # The character itself, then its Taiwan form (幺 -> 么: Big5 has no 幺).
    return out + [ch] + f.tw.get(ch, [])


def chain_big5_gb(f, ch):
    out = list(f.simplified_forms(ch))
    for v in f.twrev.get(ch, []):
        out += f.simplified(v)
    out += f.uh.plain("kSimplifiedVariant", ch)
    out.append(ch)
    # A Japanese form that Big5 holds (伝, 豊): its traditional forms,
    # simplified, as from JIS EUC.
    for t in f.old_forms(ch) + f.jprev.get(ch, []):
        out += f.simplified(t)
    return out


def chain_gb_jis(f, ch):
    out = []
    for t in f.traditional(ch):
        out += f.japanese(t)
    out += f.japanese(ch)
    # A GB 2312 character that is also a traditional form (醣, 吒): through
    # its simplified form where that stands for it alone.
    for s in f.one_sense_simplified(ch):
        out += f.japanese(s)
    return out


def chain_big5_jis(f, ch):
    out = f.japanese(ch)
    for v in f.twrev.get(ch, []):
        out += f.japanese(v)
    # Through the simplified form where it stands for this character alone
    # (剝 -> 剥, 俠 -> 侠), in its Japanese form.
    for s in f.one_sense_simplified(ch):
        out += f.japanese(s)
    return out


def chain_jis_gb(f, ch):
    out, rev = f.from_japanese(ch, f.simplified)
    # Unihan's simplified form of the character that is itself a character
    # of JIS EUC comes after the character: Japanese writes that sense with
    # it, so the character is not that sense (JIS 著 is 著者, and Japanese
    # writes 着 for 'wear, arrive'; OpenCC, which simplifies Big5 著 to 着,
    # does not do so for a character the source has in both forms).
    japanese = f.inp.codings[JIS].reverse
    unihan = [s for s in f.uh.plain("kSimplifiedVariant", ch) if s != ch]
    later = [s for s in unihan if s in japanese and s not in f.simplified_forms(ch)]
    own = [s for s in f.simplified(ch) if s not in later] + later
    return out + (own + rev if f.current_traditional(ch) else rev + own)


def chain_jis_big5(f, ch):
    out, rev = f.from_japanese(ch, f.taiwan)
    own = [ch] + f.tw.get(ch, [])
    out += own + rev if f.current_traditional(ch) else rev + own
    # A Japanese form that Unihan links to its traditional form (遥 遙, 剥 剝,
    # 蝉 蟬), after the character itself; never for the Japanese characters
    # whose Chinese homograph is a simplified form.
    if ch not in JAPANESE_NOT_SIMPLIFIED:
        for t in f.uh.plain("kTraditionalVariant", ch):
            out += f.taiwan(t)
        # Through the simplified form where it stands for this character
        # alone: 遡 -> 溯, 欅 -> 榉 -> 櫸; never 壜 -> 坛 -> 壇, as 坛 is both
        # 壇 'altar' and 罈 'jar'.
        for s in f.one_sense_simplified(ch):
            for t in f.traditional(s) or [s]:
                out += f.taiwan(t)
    return out


# The chain of each direction, before the parts that every direction shares.
CHAINS = {
    (GB, BIG5): chain_gb_big5, (BIG5, GB): chain_big5_gb, (GB, JIS): chain_gb_jis,
    (BIG5, JIS): chain_big5_jis, (JIS, GB): chain_jis_gb, (JIS, BIG5): chain_jis_big5,
}


def ideograph_chain(inp, src, tgt, ch):
    if (src, tgt) not in CHAINS:
        raise TableError("no chain for %s -> %s" % (src, tgt))
    f = Forms(inp, src, tgt)
    out = CHAINS[(src, tgt)](f, ch)
    # How a further form (a variant) is brought into the target's usage.
    finish = {BIG5: f.taiwan, GB: f.simplified, JIS: f.japanese}[tgt]

    # The one-way hand entries, in the target's usage, before the inputs'
    # variant links: a reviewed choice outranks an automatic link (GB 叁 is
    # Big5 參, not Unihan's semantic variant 三).
    for h in HAND_ONE_WAY.get((src, ch), []):
        out += finish(h)

    # Variants, the same in every direction: those of the character itself,
    # then those of each form the chain above reached (its traditional,
    # simplified, Taiwan and Japanese forms), each brought into the target's
    # usage.  A hand pair is one more such link: GB 颊 reaches 頰 through
    # STCharacters, and 頰's hand partner 頬 is then JIS's form.
    for form in _dedupe([ch] + out):
        for v in variants_of(inp.unihan, form):
            out += finish(v)
    # Last, the reviewed ordinary form of a variant (砲 -> 炮, 沉 -> 沈), in
    # the dictionary's order of its forms: the counts of the ordinary form
    # are those of its own words, not of the variant's (徬 is only 徬徨,
    # 彷徨, though Big5 彷 is mostly 彷彿, 仿佛).
    plain = Forms(inp, src, tgt, weighed=False)
    ordinary_finish = {BIG5: plain.taiwan, GB: plain.simplified, JIS: plain.japanese}[tgt]
    for form in _dedupe([ch] + out):
        for v in ORDINARY_FORM.get(form, []):
            out += ordinary_finish(v)
    return _dedupe(out)


# LOOK-ALIKE CLASSES.  Non-ideographs first map to the same character, trying
# each reading of the source code under every vendor codec of its coding against
# every reading of the target's codes.  Failing that, a character may map to
# another member of its class: forms that users treat as the same character
# across the codings.  The horizontal bar and the em dash are one class, the
# box-drawing line ─ is deliberately in none: a GB text's table borders must
# survive GB -> Big5 -> GB.
LOOKALIKE_CLASSES = [
    ("\u301c\uff5e", "wave dash 〜 and full-width tilde ～"),
    ("\u30fb\u00b7\u2027\u2022\uff65", "middle dots ・ · ‧ • ･"),
    ("\u2015\u2014", "horizontal bar ― and em dash —"),
    ("\u2016\u2225", "double vertical line ‖ and parallel sign ∥"),
    ("\u2212\uff0d", "minus sign − and full-width hyphen-minus －"),
    ("\u00a2\uffe0", "cent sign ¢ and full-width ￠"),
    ("\u00a3\uffe1", "pound sign £ and full-width ￡"),
    ("\u00ac\uffe2", "not sign ¬ and full-width ￢"),
    ("\u00a5\uffe5", "yen sign ¥ and full-width ￥"),
    ("\u2252\u2248", "approximately equal ≒ and almost equal ≈"),
    ("\u2266\u2264", "less-than over equal ≦ and less-than or equal ≤"),
    ("\u2267\u2265", "greater-than over equal ≧ and greater-than or equal ≥"),
]

# STAND-INS.  One-way replacements where a common character has no code at all
# in the target coding: (target coding, character) -> candidates, in order.
STAND_INS = {
    # Japanese prolonged sound mark ー (about 2 % of Japanese text): GB 2312
    # has the horizontal bar ―; Big5 has no ―, so the em dash —.
    (GB, "\u30fc"): ["\u2015"],
    (BIG5, "\u30fc"): ["\u2014"],
    # Katakana middle dot ・ has no Big5 code: the look-alike class gives ·.
    # Big5 has no square brackets ［ ］: the tortoise-shell brackets 〔 〕 are
    # the bracket of Chinese full-width text that stands where ［ ］ would.
    (BIG5, "\uff3b"): ["\u3014"],
    (BIG5, "\uff3d"): ["\u3015"],
    # JIS hyphen ‐ (in 03‐1234‐5678, ＪＩＳ‐Ｘ): GB 2312 and Big5 have no
    # hyphen, and take the full-width hyphen-minus －, the hyphen of
    # full-width text (not Big5's en dash –, a range dash, nor the small ﹣).
    (GB, "\u2010"): ["\uff0d"],
    (BIG5, "\u2010"): ["\uff0d"],
    # GB 2312's ratio sign ∶ is the colon of its full-width text (时间∶下午):
    # Big5 and JIS EUC have none, and take the full-width colon ：.
    (BIG5, "\u2236"): ["\uff1a"],
    (JIS, "\u2236"): ["\uff1a"],
    # GB 2312's white lenticular brackets 〖 〗 (headings): the black ones 【 】.
    (BIG5, "\u3016"): ["\u3010"],
    (BIG5, "\u3017"): ["\u3011"],
    (JIS, "\u3016"): ["\u3010"],
    (JIS, "\u3017"): ["\u3011"],
    # Big5's double prime quotation marks 〝 〞: GB 2312 and JIS EUC have
    # neither (cp932 has them only in its NEC row), and take the curly
    # quotation marks “ ”.
    (GB, "\u301d"): ["\u201c"],
    (GB, "\u301e"): ["\u201d"],
    (JIS, "\u301d"): ["\u201c"],
    (JIS, "\u301e"): ["\u201d"],
    # GB 2312's full-width quotation mark ＂ and apostrophe ＇ (the straight
    # marks of full-width ASCII): Big5 and JIS EUC have none, and take the
    # straight primes ′ and ″; Big5, which has no ″ either, its double prime
    # mark 〞.  The grave accent ｀ and the reversed prime ‵ stand for each
    # other where the target lacks one.
    (BIG5, "\uff02"): ["\u301e"],
    (JIS, "\uff02"): ["\u2033"],
    (BIG5, "\u2033"): ["\u301e"],
    (BIG5, "\uff07"): ["\u2032"],
    (JIS, "\uff07"): ["\u2032"],
    (BIG5, "\uff40"): ["\u2035"],
    (GB, "\u2035"): ["\uff40"],
    (JIS, "\u2035"): ["\uff40"],
    # JIS EUC's ideographic zero 〇 (二〇二四年): GB 2312 and Big5 have none,
    # and Chinese text writes the white circle ○ in its place.
    (GB, "\u3007"): ["\u25cb"],
    (BIG5, "\u3007"): ["\u25cb"],
    # Big5's two dot leader ‥, overline ‾, divides ∣ and half line ╴:
    # GB 2312 has the ellipsis …, the full-width macron ￣, the full-width
    # vertical line ｜ and the line ─; JIS EUC has ‥ of its own.
    (GB, "\u2025"): ["\u2026"],
    (GB, "\u203e"): ["\uffe3"],
    (JIS, "\u203e"): ["\uffe3"],
    (GB, "\u2223"): ["\uff5c"],
    (JIS, "\u2223"): ["\uff5c"],
    (GB, "\u2574"): ["\u2500"],
    (JIS, "\u2574"): ["\u2500"],
    # JIS EUC's large circle ◯ (the mark of a correct answer): the white
    # circle ○ of GB 2312 and Big5.
    (GB, "\u25ef"): ["\u25cb"],
    (BIG5, "\u25ef"): ["\u25cb"],
}
# Left without a stand-in, deliberately:
#  - ＾ in Big5: its only caret-like shape is ︿, a vertical angle bracket,
#    which reads (and comes back) as the bracket 〈;
#  - the kana iteration marks ゝ ゞ ヽ ヾ in GB 2312: each repeats the kana
#    before it (ゞ voiced), which one record per code cannot write; GB 2312's
#    marks 々 (repeats an ideograph) and 〃 (ditto, in tables) mean otherwise;
#  - Big5's low lines and overlines ︳ ︴ ﹏ ﹉ ﹊ ﹋ ﹌ ﹍ ﹎ (the dashed, wavy and
#    centre lines that mark names and titles): a plain ＿ or ￣ would read as
#    a character of its own, not as a mark on the text beside it.

# PRESENTATION FORMS.  Big5's small forms (﹐) and vertical forms (︵) have no
# code in GB 2312 or JIS EUC; they become the ordinary full-width form they are
# a presentation of (their Unicode compatibility decomposition, taken in its
# full-width form), then that form's look-alike class.  One way: the ordinary
# form has its own Big5 code.
PRESENTATION_FORMS = [
    ("\ufe50", "\uff0c", "small comma ﹐ -> ，"),
    ("\ufe51", "\u3001", "small ideographic comma ﹑ -> 、"),
    ("\uff64", "\u3001", "half-width ideographic comma ､ (cp950's reading of ﹑) -> 、"),
    ("\ufe52", "\uff0e", "small full stop ﹒ -> ．"),
    ("\ufe54", "\uff1b", "small semicolon ﹔ -> ；"),
    ("\ufe55", "\uff1a", "small colon ﹕ -> ："),
    ("\ufe56", "\uff1f", "small question mark ﹖ -> ？"),
    ("\ufe57", "\uff01", "small exclamation mark ﹗ -> ！"),
    ("\ufe59", "\uff08", "small left parenthesis ﹙ -> （"),
    ("\ufe5a", "\uff09", "small right parenthesis ﹚ -> ）"),
    ("\ufe5b", "\uff5b", "small left curly bracket ﹛ -> ｛"),
    ("\ufe5c", "\uff5d", "small right curly bracket ﹜ -> ｝"),
    ("\ufe5d", "\u3014", "small left tortoise shell bracket ﹝ -> 〔"),
    ("\ufe5e", "\u3015", "small right tortoise shell bracket ﹞ -> 〕"),
    ("\ufe5f", "\uff03", "small number sign ﹟ -> ＃"),
    ("\ufe60", "\uff06", "small ampersand ﹠ -> ＆"),
    ("\ufe61", "\uff0a", "small asterisk ﹡ -> ＊"),
    ("\ufe62", "\uff0b", "small plus sign ﹢ -> ＋"),
    ("\ufe63", "\uff0d", "small hyphen-minus ﹣ -> －"),
    ("\ufe64", "\uff1c", "small less-than sign ﹤ -> ＜"),
    ("\ufe65", "\uff1e", "small greater-than sign ﹥ -> ＞"),
    ("\ufe66", "\uff1d", "small equals sign ﹦ -> ＝"),
    ("\ufe69", "\uff04", "small dollar sign ﹩ -> ＄"),
    ("\ufe6a", "\uff05", "small percent sign ﹪ -> ％"),
    ("\ufe6b", "\uff20", "small commercial at ﹫ -> ＠"),
    # Big5 has its own ‥ (A14C); its ︰ (A14A) is the colon of vertical text
    # and serves as the colon in horizontal Big5 text too (作者︰), so ：,
    # not the decomposition ‥.
    ("\ufe30", "\uff1a", "vertical two dot leader ︰, Big5's vertical colon -> ："),
    ("\ufe31", "\u2014", "vertical em dash ︱ -> — (― in the em dash's class)"),
    ("\ufe35", "\uff08", "vertical left parenthesis ︵ -> （"),
    ("\ufe36", "\uff09", "vertical right parenthesis ︶ -> ）"),
    ("\ufe37", "\uff5b", "vertical left curly bracket ︷ -> ｛"),
    ("\ufe38", "\uff5d", "vertical right curly bracket ︸ -> ｝"),
    ("\ufe39", "\u3014", "vertical left tortoise shell bracket ︹ -> 〔"),
    ("\ufe3a", "\u3015", "vertical right tortoise shell bracket ︺ -> 〕"),
    ("\ufe3b", "\u3010", "vertical left black lenticular bracket ︻ -> 【"),
    ("\ufe3c", "\u3011", "vertical right black lenticular bracket ︼ -> 】"),
    ("\ufe3d", "\u300a", "vertical left double angle bracket ︽ -> 《"),
    ("\ufe3e", "\u300b", "vertical right double angle bracket ︾ -> 》"),
    ("\ufe3f", "\u3008", "vertical left angle bracket ︿ -> 〈"),
    ("\ufe40", "\u3009", "vertical right angle bracket ﹀ -> 〉"),
    ("\ufe41", "\u300c", "vertical left corner bracket ﹁ -> 「"),
    ("\ufe42", "\u300d", "vertical right corner bracket ﹂ -> 」"),
    ("\ufe43", "\u300e", "vertical left white corner bracket ﹃ -> 『"),
    ("\ufe44", "\u300f", "vertical right white corner bracket ﹄ -> 』"),
]


# BOX-DRAWING LINES.  Where the target has no code for a line, it becomes
# the nearest line with the same arms that the target has, so that a frame
# still joins up:
#  - a dashed line the solid line of the same weight (GB 2312's ┄ ┅ ┆ ┇ ┈
#    ┉ ┊ ┋ -> ─ ━ │ ┃; Big5 and JIS EUC have no dashed lines);
#  - a double arm a heavy one (Big5's ═ ║ ╔ ╬ -> ━ ┃ ┏ ╋, its mixed ╒ ╟ ╪
#    -> ┍ ┠ ┿: GB 2312 and JIS EUC have no double lines);
#  - an arc corner the square corner (Big5's ╭ ╮ ╰ ╯ -> ┌ ┐ └ ┘);
#  - then every arm light (━ -> ─, ┏ -> ┌, ┠ -> ├, ╋ -> ┼: Big5 has no heavy
#    lines, JIS EUC lacks GB 2312's mixed ones ┍ ┞ ╃).
# The arms and their weights are read from the characters' Unicode names,
# which never change.
BOX_ARMS = {"UP": ("UP",), "DOWN": ("DOWN",), "LEFT": ("LEFT",), "RIGHT": ("RIGHT",),
            "VERTICAL": ("UP", "DOWN"), "HORIZONTAL": ("LEFT", "RIGHT")}
BOX_WEIGHTS = {"LIGHT": "light", "SINGLE": "light", "HEAVY": "heavy", "DOUBLE": "double"}


def box_line(ch):
    """(((arm, weight), ...), dashed, arc) of a box-drawing line, or None.

    Names read either 'WEIGHT ARMS AND ARMS' (LIGHT DOWN AND RIGHT, DOUBLE
    VERTICAL) or 'ARMS WEIGHT AND ARMS WEIGHT' (DOWN SINGLE AND RIGHT
    DOUBLE, UP HEAVY AND RIGHT DOWN LIGHT), or 'WEIGHT ARMS AND WEIGHT ARMS'
    (LIGHT LEFT AND HEAVY RIGHT); a group without a weight of its own takes
    the one before it."""
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS "):
        return None
    words = name[len("BOX DRAWINGS "):].split()
    dashed = "DASH" in words
    if dashed:   # LIGHT TRIPLE DASH HORIZONTAL: the dash count goes with DASH
        at = words.index("DASH")
        del words[at - 1:at + 1]
    arc = "ARC" in words
    words = [w for w in words if w != "ARC"]
    arms, weight = {}, None
    for group in " ".join(words).split(" AND "):
        g = group.split()
        if g and g[0] in BOX_WEIGHTS:
            weight = BOX_WEIGHTS[g.pop(0)]
        if g and g[-1] in BOX_WEIGHTS:
            weight = BOX_WEIGHTS[g.pop()]
        if not g or weight is None or any(w not in BOX_ARMS for w in g):
            return None
        for w in g:
            for arm in BOX_ARMS[w]:
                arms[arm] = weight
    return tuple(sorted(arms.items())), dashed, arc


def _box_fallbacks():
    boxes = [chr(cp) for cp in range(0x2500, 0x2580)]
    plain = {}
    for ch in boxes:
        line = box_line(ch)
        if line is not None and not line[1] and not line[2]:
            plain.setdefault(line[0], ch)
    out = {}
    for ch in boxes:
        line = box_line(ch)
        if line is None:
            continue
        arms = line[0]
        heavy = tuple((a, "heavy" if w == "double" else w) for a, w in arms)
        light = tuple((a, "light") for a, _ in arms)
        chain = [plain[k] for k in _dedupe([arms, heavy, light]) if k in plain]
        chain = [c for c in chain if c != ch]
        if chain:
            out[ch] = chain
    return out


BOX_FALLBACKS = _box_fallbacks()


def other_chain(readings, src, tgt):
    out = list(readings)
    for ch in readings:
        for members, _ in LOOKALIKE_CLASSES:
            if ch in members:
                out += list(members)
    for ch in readings:
        out += STAND_INS.get((tgt, ch), [])
        for form, ordinary, _ in PRESENTATION_FORMS:
            if ch == form:
                out += lookalikes(ordinary)
        out += BOX_FALLBACKS.get(ch, [])
    return _dedupe(out)


def lookalikes(ch):
    """A character, then the other members of its look-alike class."""
    out = [ch]
    for members, _ in LOOKALIKE_CLASSES:
        if ch in members:
            out += list(members)
    return _dedupe(out)


def build_tables(inp, tables=TABLES):
    """Map every source position of every table: {name: {code: target code}}."""
    result = {}
    for name, src, tgt in tables:
        s, t = inp.codings[src], inp.codings[tgt]
        mapping = {}
        for code in sorted(s.readings):
            readings = s.readings[code]
            if is_ideograph(readings[0]):
                chain = ideograph_chain(inp, src, tgt, readings[0])
            else:
                chain = other_chain(readings, src, tgt)
            for cand in chain:
                if cand in t.reverse:
                    mapping[code] = t.reverse[cand]
                    break
        result[name] = mapping
    # REVERSE TABLE READ BACKWARDS.  A source ideograph that nothing above
    # gives a target for takes the target character that the reverse table
    # maps to it, the first in code order: the curated dictionaries of the
    # other direction link them (GB 颓 <- JIS 頽, whose TSCharacters form is
    # 颓; Big5 瘺 <- JIS 瘻).  Only the tables of the first pass are read.
    reverse_of = {(src, tgt): name for name, src, tgt in tables}
    first = {name: dict(m) for name, m in result.items()}
    for name, src, tgt in tables:
        back = reverse_of.get((tgt, src))
        if back is None:
            continue
        s = inp.codings[src]
        backwards = {}
        for tcode in sorted(first[back]):
            backwards.setdefault(first[back][tcode], tcode)
        for code in sorted(s.readings):
            if (code not in first[name] and code in backwards
                    and is_ideograph(s.primary(code))):
                result[name][code] = backwards[code]
    return result


def check_required(inp, mappings, required=None):
    """Stop unless every example of examples.txt (or of `required`) comes
    out as it says."""
    if required is None:
        required = read_examples()
    meta = {name: (src, tgt) for name, src, tgt in TABLES}
    errors = []
    for name, sch, want in required:
        src, tgt = meta[name]
        s, t = inp.codings[src], inp.codings[tgt]
        if sch not in s.reverse:
            errors.append("%s: %s is not in %s" % (name, sch, CODING_NAMES[src]))
            continue
        if want is not None and want not in t.reverse:
            errors.append("%s: %s is not in %s" % (name, want, CODING_NAMES[tgt]))
            continue
        got = mappings[name].get(s.reverse[sch])
        got_ch = t.primary(got) if got is not None else None
        want_code = t.reverse.get(want) if want is not None else None
        if got != want_code:
            errors.append("%s: %s gives %s, expected %s" % (name, sch, got_ch, want))
    if errors:
        raise TableError("required examples fail:\n  " + "\n  ".join(errors)
                         + "\nwhere the new entry is meant, change its line in"
                           " tools/tablegen/examples.txt")
